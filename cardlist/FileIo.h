#pragma once

#include <functional>
#include <optional>
#include <string>

// The whole content of a file: the empty text when the file does not exist, nothing
// when it cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

// Replaces the file at path in one step, so that a crash or a full disk leaves the
// old file or the new one, never a part: the new text goes to PATH.tmp, which is
// flushed to disk, given the old file's permissions and renamed over the old file,
// and the directory is flushed. Missing parent directories are made.
//
// Writers of one path take turns (a lock on PATH.tmp); makeText runs once this
// writer's turn has come, so it may read the current file and change it. It gives
// the new text, or nothing to leave the file alone. False when nothing was written
// or any step failed; the old file is then as it was.
//
// Where the directory refuses PATH.tmp but an existing file is writable, the file is
// rewritten in place instead (write from its start, cut to the new length, flush),
// which is not one step: a crash in between can leave a mix of old and new. Writers
// then take turns by a lock on the file.
bool ReplaceFile(const std::string& path,
                 const std::function<std::optional<std::string>()>& makeText);

#pragma once

#include <string>

// Replaces the file at path with text in one step: the text goes to a temporary file
// in the same directory, which is then renamed over the old one, so a reader sees the
// old file or the new one, never a part. Missing directories are created. False when
// any step fails; the old file is then left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text);

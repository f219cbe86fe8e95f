#pragma once

// The standard output and standard error descriptors.
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Whether the descriptor is the stream systemd connected to journald, which it names
// in $JOURNAL_STREAM ("DEVICE:INODE"): not when the output was redirected since. Never
// on Windows.
bool IsJournalStream(int fd);

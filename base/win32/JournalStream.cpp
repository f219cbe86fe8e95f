#include "base/JournalStream.h"

bool IsJournalStream(int) {
    return false;  // journald is Linux's
}

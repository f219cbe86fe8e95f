#include "base/InPlaceRewrite.h"

#include <algorithm>

namespace {

// Puts the old text back where a later step failed; what is left of the reserved
// length goes.
void PutBack(InPlaceFile& file, std::string_view old) {
    file.WriteAt(0, old);
    file.Truncate(old.size());
    file.Flush();
}

}  // namespace

int RewriteKeepingOld(InPlaceFile& file, std::string_view old, std::string_view text) {
    if (text.size() > old.size()) {
        if (const int error = file.WriteAt(old.size(), text.substr(old.size())); error != 0) {
            // Only bytes beyond the old end were written: cutting them off is enough.
            file.Truncate(old.size());
            file.Flush();
            return error;
        }
    }
    int error = file.WriteAt(0, text.substr(0, std::min(old.size(), text.size())));
    if (error == 0 && text.size() < old.size()) {
        error = file.Truncate(text.size());
    }
    if (error == 0) {
        error = file.Flush();
    }
    if (error != 0) {
        PutBack(file, old);
    }
    return error;
}

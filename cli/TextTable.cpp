/*
 * Prints rows of UTF-8 text as aligned columns. A first pass finds the widest cell of each column,
 * a second pads the cells to it. Both measure with DisplayWidth, since byte counts would misalign
 * Chinese text.
 */
#include "cli/TextTable.h"

#include <algorithm>
#include <ostream>

namespace {

// Columns a text takes on a terminal: two for East Asian wide characters.
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned codePoint = lead;
        if (length > 1) {
            // The mask keeps the payload bits of the lead byte, and each following byte adds six.
            // For E4 B8 AD that is 4, then 0x138, then 0x4E2D, which counts as two columns.
            codePoint = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        width += codePoint >= 0x2E80 && codePoint <= 0xFFEF ? 2 : 1;
        i += length;
    }
    return width;
}

}  // namespace

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the widths grow to the longest one.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                line.append(widths[c] - DisplayWidth(row[c]) + 2, ' ');
            }
        }
        // Removes the padding left by empty last cells; for a line of blanks only, npos + 1 is 0
        // and everything goes.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

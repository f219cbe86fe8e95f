/*
 * Parses INI text into lines chained by index, answers look-ups from them and joins them again
 * into text. The constructor, Append and InsertAfter all build lines through MakeLine, which
 * classifies each one, so a written line is found again just as a read one is. Look-ups go from
 * the section map to the header line, then along the chain to the next header. Writes change a
 * line's text or link in a new one, and the map gains an entry when a section is added.
 * UpdateIniFile runs read, edit and Text as a single replacement of the file.
 */
#include "base/IniFile.h"

#include "base/AsciiLower.h"
#include "base/FileIo.h"
#include "res/StringIds.h"

namespace {

constexpr std::string_view kBlanks = " \t\x1a";
constexpr std::string_view kLineBreaks = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianBom = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianBom = "\xFE\xFF";

std::string_view TrimLeft(std::string_view text) {
    std::size_t start = text.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
    std::size_t end = text.find_last_not_of(kBlanks);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view Trim(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

// A section or key name that reads back as itself once written: no line break, no
// bracket (a key like "[x]" reads back as a section), no '=' (it would end a key's
// name), no ';' in front (a comment) and no blanks at the ends (trimmed on reading).
bool IsWritableName(std::string_view name) {
    // An empty name passes, since "[]" and "=v" read back with an empty name.
    return name.find_first_of("\r\n[]=") == std::string_view::npos && !name.starts_with(';') &&
           Trim(name) == name;
}

// The first line ending of a run of CR/LF: CR LF, or a single CR or LF.
std::string FirstEnding(std::string_view run) {
    return std::string(run.substr(0, run.starts_with("\r\n") ? 2 : 1));
}

}  // namespace

IniFile::IniFile(std::string_view text) {
    // Left in place, the mark would hide a '[' or ';' that opens the first line; Text puts it back
    // in front.
    if (text.starts_with(kUtf8Bom)) {
        m_bom = kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    while (!text.empty()) {
        std::size_t end = text.find_first_of(kLineBreaks);
        if (end == std::string_view::npos) {
            Append(MakeLine(std::string(text), ""));
            break;
        }
        // Blank lines become part of the ending before them: "a=1\r\n\r\nb=2" gives two lines, the
        // first with the ending "\r\n\r\n".
        std::size_t next = text.find_first_not_of(kLineBreaks, end);
        if (next == std::string_view::npos) {
            next = text.size();
        }
        Append(
            MakeLine(std::string(text.substr(0, end)), std::string(text.substr(end, next - end))));
        text.remove_prefix(next);
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section) {
            // emplace leaves an existing entry alone, which is what makes the first of duplicate
            // sections count.
            m_sections.emplace(m_lines[i].name, i);
        }
    }
}

FileOutcome IniFile::Read(const std::string& path, IniFile& file) {
    std::string text;
    if (FileOutcome read = ReadFile(path, text); !read) {
        return read;
    }
    if (text.starts_with(kUtf16LittleEndianBom) || text.starts_with(kUtf16BigEndianBom)) {
        return FileOutcome::Failed(FormatText(kFmtUtf16File, path));
    }
    // Assigned only after every check has passed, so a failed read leaves the caller's object as
    // it was.
    file = IniFile(text);
    return {};
}

std::optional<IniFile> IniFile::Read(const std::string& path) {
    IniFile file;
    if (!Read(path, file)) {
        return std::nullopt;
    }
    return file;
}

IniFile::Line IniFile::MakeLine(std::string text, std::string eol) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    std::string_view trimmed = Trim(line.text);
    if (trimmed.starts_with('[')) {
        std::size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = AsciiLower(Trim(trimmed.substr(1, close - 1)));
            return line;
        }
    }
    // A '[' line without any ']' also gets here, so "[x=1" is a key named "[x".
    if (!trimmed.starts_with(';')) {
        std::size_t equals = trimmed.find('=');
        if (equals != std::string_view::npos) {
            line.kind = Kind::Key;
            line.name = AsciiLower(TrimRight(trimmed.substr(0, equals)));
        }
    }
    return line;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view lowerSection) const {
    auto it = m_sections.find(std::string(lowerSection));
    if (it == m_sections.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::size_t> IniFile::FindKey(std::size_t sectionLine,
                                            std::string_view lowerKey) const {
    // The walk ends at the next header, so keys under a later section of the same name are not
    // found.
    for (std::size_t i = m_lines[sectionLine].next;
         i != kNoLine && m_lines[i].kind != Kind::Section; i = m_lines[i].next) {
        if (m_lines[i].kind == Kind::Key && m_lines[i].name == lowerKey) {
            return i;
        }
    }
    return std::nullopt;
}

// The result is a view into the stored line, or into nothing else, so it must not be kept across a
// write; the callers copy it, parse it or only test it.
std::optional<std::string_view> IniFile::Value(std::string_view section,
                                               std::string_view key) const {
    std::optional<std::size_t> sectionLine = FindSection(AsciiLower(section));
    if (!sectionLine) {
        return std::nullopt;
    }
    std::optional<std::size_t> keyLine = FindKey(*sectionLine, AsciiLower(key));
    if (!keyLine) {
        return std::nullopt;
    }
    std::string_view trimmed = Trim(m_lines[*keyLine].text);
    // A Key line has an '=' and the first one splits it: Name = "a=b" gives a=b once the quotes
    // are off. A lone quote is too short to be a pair and stays.
    std::string_view value = TrimLeft(trimmed.substr(trimmed.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue, std::size_t bufferSize) const {
    // Without this, bufferSize - 1 would wrap round to the largest size and nothing would be cut.
    if (bufferSize == 0) {
        return {};
    }
    std::string_view value = Value(section, key).value_or(defaultValue);
    return std::string(value.substr(0, bufferSize - 1));
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
    return Value(section, key).has_value();
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const {
    std::optional<std::string_view> value = Value(section, key);
    if (!value || value->empty()) {
        return defaultValue;
    }
    std::string_view text = *value;
    // Blanks can still stand here when they were inside the quotes, which Value removes after
    // trimming.
    while (text.starts_with(' ') || text.starts_with('\t')) {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1,
    // and "-1" becomes 0xFFFFFFFF, which the cast turns into -1. Parsing stops at the first other
    // character, so "12ms" gives 12 and "0x10" gives 0.
    std::uint32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) {
        number = 0u - number;
    }
    return static_cast<std::int32_t>(number);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsWritableName(section) || !IsWritableName(key) ||
        value.find_first_of(kLineBreaks) != std::string_view::npos) {
        return false;
    }
    std::optional<std::size_t> sectionLine = FindSection(AsciiLower(section));
    if (!sectionLine) {
        std::string header(1, '[');
        header.append(section).push_back(']');
        Append(MakeLine(std::move(header), Newline()));
        // Must come before the key is appended: m_last is the header's index only until then.
        m_sections.emplace(m_lines[m_last].name, m_last);
        Append(MakeLine(std::string(key) + "=" + std::string(value), Newline()));
        return true;
    }
    std::string lowerKey = AsciiLower(key);
    if (std::optional<std::size_t> keyLine = FindKey(*sectionLine, lowerKey)) {
        Line& line = m_lines[*keyLine];
        std::string_view trimmed = TrimLeft(line.text);
        std::string name(TrimRight(trimmed.substr(0, trimmed.find('='))));
        // MakeLine returns a line linked to nothing, so without restoring the link everything
        // after this key would drop out of the file. The key keeps the spelling it has in the
        // file, but blanks around the name go.
        const std::size_t next = line.next;
        line = MakeLine(name + "=" + std::string(value), std::move(line.eol));
        line.next = next;
        return true;
    }
    // Starts at the header, so a section without keys gets its first one directly below it.
    // Comments after the last key end up below the new key.
    std::size_t last = *sectionLine;
    for (std::size_t i = m_lines[last].next; i != kNoLine && m_lines[i].kind != Kind::Section;
         i = m_lines[i].next) {
        if (m_lines[i].kind == Kind::Key) {
            last = i;
        }
    }
    InsertAfter(last, std::string(key) + "=" + std::string(value));
    return true;
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
    std::string text = m_bom;
    for (std::size_t i = m_first; i != kNoLine; i = m_lines[i].next) {
        text += m_lines[i].text;
        text += m_lines[i].eol;
    }
    return text;
}

void IniFile::InsertAfter(std::size_t at, std::string text) {
    // With "a=1" ending in "\r\n\r\n", adding "b=2" leaves "\r\n" on the first and gives
    // "\r\n\r\n" to the second, so the blank line still separates the section from the next. A
    // line without an ending gets one, or the two would run together.
    std::string eol = m_lines[at].eol.empty() ? Newline() : m_lines[at].eol;
    m_lines[at].eol = FirstEnding(eol);
    const std::size_t added = Add(MakeLine(std::move(text), std::move(eol)));
    m_lines[added].next = m_lines[at].next;
    m_lines[at].next = added;
    if (m_last == at) {
        m_last = added;
    }
}

void IniFile::Append(Line line) {
    // Only a last line can lack an ending; it needs one before another line follows.
    if (m_last != kNoLine && m_lines[m_last].eol.empty()) {
        m_lines[m_last].eol = Newline();
    }
    // Add may move the whole vector, so it runs before the link is written, and lines are named by
    // index.
    const std::size_t added = Add(std::move(line));
    (m_last == kNoLine ? m_first : m_lines[m_last].next) = added;
    m_last = added;
}

std::size_t IniFile::Add(Line line) {
    m_lines.push_back(std::move(line));
    return m_lines.size() - 1;
}

// Follows the file's order, so added lines take the style of the first ending in the file, and CR
// LF where there is none.
std::string IniFile::Newline() const {
    for (std::size_t i = m_first; i != kNoLine; i = m_lines[i].next) {
        if (!m_lines[i].eol.empty()) {
            return FirstEnding(m_lines[i].eol);
        }
    }
    return "\r\n";
}

FileOutcome UpdateIniFile(const std::string& path, const std::function<bool(IniFile&)>& edit) {
    // Kept outside the callback because ReplaceFile only learns that there is no new text, not
    // why. If the callback never runs, for instance when the lock is not obtained, this still says
    // done and ReplaceFile's own failure is returned. Reading inside the callback means the edit
    // starts from what the previous writer left.
    FileOutcome read;
    FileOutcome written = ReplaceFile(path, [&]() -> std::optional<std::string> {
        IniFile file;
        read = IniFile::Read(path, file);
        if (!read || !edit(file)) {
            return std::nullopt;
        }
        return file.Text();
    });
    return read ? written : read;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/FileIo.h"

// An INI file in the form the Windows private-profile functions read and write, held
// as its lines so that a rewrite keeps every line it does not change byte for byte.
//
// Lines end at any run of CR and/or LF; each line is trimmed of blanks, tabs and ^Z
// before it is looked at. "[name]" opens a section (the name runs to the last ']'),
// "name=value" is a key, a line starting with ';' is a comment. Section and key names
// match without regard to ASCII case, and the first of duplicate sections or keys is
// the one read and written. Values are bytes.
class IniFile {
public:
    // An empty file.
    IniFile() = default;
    explicit IniFile(std::string_view text);

    // Reads the file at path into `file`; an empty file when there is none. Fails,
    // naming the file and why, when it exists but cannot be read, or holds UTF-16 text
    // (it starts with the byte-order mark FF FE or FE FF), which this form does not
    // read: such a file is never written from what was made of it.
    static FileOutcome Read(const std::string& path, IniFile& file);
    // The same; nothing when it fails.
    static std::optional<IniFile> Read(const std::string& path);

    // The value as a text, one pair of surrounding quotes removed, cut to
    // bufferSize - 1 bytes as a buffer of that size would hold it; the default (cut
    // the same way) when the section or key is missing.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize) const;

    // True when the section holds the key.
    bool HasKey(std::string_view section, std::string_view key) const;

    // The value's leading decimal number (after blanks and an optional sign), taken
    // modulo 2^32; 0 when it has no digits; the default when the key is missing or
    // its value is empty.
    std::int32_t GetInt(std::string_view section, std::string_view key,
                        std::int32_t defaultValue) const;

    // Sets key=value: in place where the key stands, else as a new line after the
    // section's last key, else in a new section at the end of the file. False (and
    // nothing changed) when the value holds a line break or a name would not read
    // back as itself: a line break, '[', ']' or '=' in it, ';' in front, or blanks
    // at its ends.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, std::int32_t value);

    // The whole file as it would be written.
    std::string Text() const;

private:
    enum class Kind { Other, Section, Key };
    static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
    struct Line {
        std::string text;  // the bytes of the line, without its ending
        std::string eol;   // the run of CR/LF that ends it; empty on a last line without one
        Kind kind = Kind::Other;
        std::string name;            // section or key name, lower-cased for matching
        std::size_t next = kNoLine;  // the line that follows it in the file
    };

    static Line MakeLine(std::string text, std::string eol);
    // Index of the first section line of that name, or of its first key line.
    std::optional<std::size_t> FindSection(std::string_view lowerSection) const;
    std::optional<std::size_t> FindKey(std::size_t sectionLine, std::string_view lowerKey) const;
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // Inserts a line after line `at`; the new line takes over the blank lines that
    // followed it.
    void InsertAfter(std::size_t at, std::string text);
    void Append(Line line);
    // Adds a line to m_lines, linked to none yet; its index.
    std::size_t Add(Line line);
    std::string Newline() const;

    std::string m_bom;  // a UTF-8 byte-order mark in front of the first line
    // The lines in the order they were read or made, so that an index stays a line's
    // while lines are inserted before it; the file's order runs from m_first along
    // each line's `next`.
    std::vector<Line> m_lines;
    std::size_t m_first = kNoLine;
    std::size_t m_last = kNoLine;
    // Line of the first section of each (lower-cased) name.
    std::unordered_map<std::string, std::size_t> m_sections;
};

// One change of an INI file, as one ReplaceFile (FileIo.h): reads the file as it is
// now, lets `edit` change it and writes it back unless `edit` answers false. Fails
// when the edit was refused or the file could not be read or written; the file is
// then as it was.
FileOutcome UpdateIniFile(const std::string& path, const std::function<bool(IniFile&)>& edit);

#include "shell/ini_file.h"

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/safe_file.h"

// The parser is our own rather than SimpleIni: the files must keep every line they had (comments,
// lines that are not keys, the order and the spacing), must be written with CR LF on this platform
// too, and a key that appears twice must read as its first line, as the Windows profile functions
// read it. SimpleIni rewrites the whole file in its own layout, writes the platform's line end and
// keeps the last of two equal keys.

namespace siops {
namespace {

struct ParsedLine {
    enum class Type { Other, Section, Key } type = Type::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
};

ParsedLine parseLine(const std::string& line) {
    ParsedLine p;
    const std::string t = trimBlanks(line);
    if (t.empty() || t[0] == ';') return p;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        p.type = ParsedLine::Type::Section;
        p.name = trimBlanks(
            std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return p;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return p;
    p.name = trimBlanks(std::string_view(t).substr(0, eq));
    if (p.name.empty()) return p;
    p.type = ParsedLine::Type::Key;
    p.value = trimBlanks(std::string_view(t).substr(eq + 1));
    return p;
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readRegularFile(file.string());
    return bytes ? fromBytes(*bytes) : IniFile();  // no such file: empty
}

IniFile IniFile::fromBytes(std::string_view bytes) {
    std::string text;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (startsWith(bytes, kBom)) {
        // UTF-8; a stray byte that is not UTF-8 is taken as Windows-1252, and the mark never
        // becomes part of the first line.
        std::string_view rest = bytes.substr(kBom.size());
        // A second mark right after the first (a file converted twice: the mark itself, or its
        // Windows-1252 reading "ï»¿") is no text either. Kept, it would be written back as the
        // bytes of a mark in front of Windows-1252 text, and the file would read as UTF-8.
        constexpr std::string_view kMarkAsText = "\xC3\xAF\xC2\xBB\xC2\xBF";
        while (startsWith(rest, kBom) || startsWith(rest, kMarkAsText))
            rest.remove_prefix(startsWith(rest, kBom) ? kBom.size() : kMarkAsText.size());
        text = isValidUtf8(rest) ? std::string(rest) : win1252ToUtf8(utf8ToWin1252(rest));
        // Marks the bytes above did not show as such (one glued to a byte that is not UTF-8 reads
        // as the text "ï»¿", or a mark written as a character) are no text either: a first line
        // that began with "ï»¿" would be written as the three bytes of a mark.
        constexpr std::string_view kMarkCharacter = "\xEF\xBB\xBF";  // U+FEFF in the UTF-8 text
        for (bool more = true; more;) {
            more = startsWith(text, kMarkAsText) || startsWith(text, kMarkCharacter);
            if (more)
                text.erase(0, startsWith(text, kMarkAsText) ? kMarkAsText.size() : kMarkCharacter.size());
        }
    } else {
        text = win1252ToUtf8(bytes);
    }

    IniFile ini;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            ini.lines_.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) ini.lines_.push_back(std::move(line));
    return ini;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        const ParsedLine p = parseLine(line);
        if (p.type == ParsedLine::Type::Section)
            inSection = equalsNoCase(p.name, section);
        else if (inSection && p.type == ParsedLine::Type::Key && equalsNoCase(p.name, key))
            return p.value;
    }
    return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const {
    auto v = find(section, key);
    return v ? *v : std::string(defaultValue);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';

    bool inSection = false;
    std::optional<size_t> insertAt;  // after the last non-blank line of the section's first appearance
    bool firstSectionDone = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = parseLine(lines_[i]);
        if (p.type == ParsedLine::Type::Section) {
            if (inSection) firstSectionDone = true;
            inSection = equalsNoCase(p.name, section);
            if (inSection && !insertAt) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (p.type == ParsedLine::Type::Key && equalsNoCase(p.name, key)) {
            lines_[i] = p.name + "=" + clean;
            return;
        }
        if (!firstSectionDone && !trimBlanks(lines_[i]).empty()) insertAt = i + 1;
    }
    const std::string newLine = std::string(key) + "=" + clean;
    if (insertAt) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt), newLine);
        return;
    }
    if (!lines_.empty() && !trimBlanks(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(newLine);
}

std::string IniFile::toBytes() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return utf8ToWin1252(text);
}

void IniFile::save(const std::filesystem::path& file) const { writeFileAtomically(file.string(), toBytes()); }

void writeIniValues(const std::filesystem::path& file, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    IniFile ini = IniFile::load(file);
    for (const auto& [key, value] : values) ini.setValue(section, key, value);
    ini.save(file);
}

}  // namespace siops

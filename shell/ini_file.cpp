#include "shell/ini_file.h"

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/safe_file.h"

// The parser is our own rather than SimpleIni: the files must keep every byte they had (comments,
// lines that are not keys, the order, the spacing, the line ends and the encoding), and a key that
// appears twice must read as its first line, as the Windows profile functions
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

namespace {

bool hasHighByte(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The length of the byte-order mark, or of a mark converted once more, at the start of bytes read
// as UTF-8 (0 when there is none): the mark itself, or the three characters "ï»¿" that its bytes
// read as in Windows-1252, each as UTF-8 or as the Windows-1252 byte that the reading of a file
// with marks takes it for. Such marks are no text: kept in the first line, they would hide its
// section.
size_t markLength(std::string_view bytes) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (startsWith(bytes, kMark)) return kMark.size();
    size_t at = 0;
    for (const auto& forms : {std::pair<std::string_view, std::string_view>{"\xC3\xAF", "\xEF"},
                              {"\xC2\xBB", "\xBB"},
                              {"\xC2\xBF", "\xBF"}}) {
        const std::string_view rest = bytes.substr(at);
        if (startsWith(rest, forms.first))
            at += forms.first.size();
        else if (startsWith(rest, forms.second))
            at += forms.second.size();
        else
            return 0;
    }
    return at;
}

}  // namespace

IniFile IniFile::fromBytes(std::string_view bytes) {
    IniFile ini;
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (startsWith(bytes, kMark)) {
        // A mark says UTF-8; a byte after it that is not UTF-8 is read as Windows-1252. A file
        // converted twice may carry more marks after the first: they stay in the file, as no text.
        size_t n = kMark.size();
        while (const size_t more = markLength(bytes.substr(n))) n += more;
        ini.prefix_ = std::string(bytes.substr(0, n));
        bytes.remove_prefix(n);
        ini.encoding_ = Encoding::Utf8;
    } else if (hasHighByte(bytes)) {
        ini.encoding_ = isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
    }

    bool endSeen = false;
    size_t from = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        Line line;
        line.kept = std::string(bytes.substr(from, i - from));
        const size_t endLength = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        line.end = std::string(bytes.substr(i, endLength));
        if (!endSeen) ini.newLineEnd_ = line.end;
        endSeen = true;
        line.text = ini.decode(line.kept);
        ini.lines_.push_back(std::move(line));
        i += endLength - 1;
        from = i + 1;
    }
    if (from < bytes.size()) {
        Line line;
        line.kept = std::string(bytes.substr(from));
        line.text = ini.decode(line.kept);
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

std::string IniFile::decode(std::string_view kept) const {
    switch (encoding_) {
        case Encoding::Utf8:
            return mixedToUtf8(kept);
        case Encoding::Windows1252:
            return win1252ToUtf8(kept);
        case Encoding::Undecided:
            break;
    }
    return std::string(kept);
}

bool IniFile::hasSection(std::string_view section) const {
    for (const auto& line : lines_) {
        const ParsedLine p = parseLine(line.text);
        if (p.type == ParsedLine::Type::Section && equalsNoCase(p.name, section)) return true;
    }
    return false;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        const ParsedLine p = parseLine(line.text);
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
        Line& line = lines_[i];
        const ParsedLine p = parseLine(line.text);
        if (p.type == ParsedLine::Type::Section) {
            if (inSection) firstSectionDone = true;
            inSection = equalsNoCase(p.name, section);
            if (inSection && !insertAt) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (p.type == ParsedLine::Type::Key && equalsNoCase(p.name, key)) {
            // The bytes up to the value stay: the key as written, "=" and the blanks after it. The
            // first "=" of the line is its first "=" byte in either encoding, and a line added by
            // this object holds all of it in its text.
            const size_t eq = line.kept.find('=');
            if (eq == std::string::npos) {
                line.added = std::string(p.name) + "=" + clean;
            } else {
                size_t valueStart = eq + 1;
                while (valueStart < line.kept.size() &&
                       static_cast<unsigned char>(line.kept[valueStart]) <= ' ')
                    ++valueStart;
                // A line without a value ends with its "=": blanks after it went with the value.
                if (valueStart == line.kept.size() && line.added.empty()) valueStart = eq + 1;
                line.kept.resize(valueStart);
                line.added = clean;
            }
            line.text = decode(line.kept) + line.added;
            return;
        }
        if (!firstSectionDone && !trimBlanks(line.text).empty()) insertAt = i + 1;
    }
    const auto added = [this](std::string text) {
        Line line;
        line.added = std::move(text);
        line.end = newLineEnd_;
        line.text = line.added;
        return line;
    };
    Line newLine = added(std::string(key) + "=" + clean);
    if (insertAt) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt), std::move(newLine));
        return;
    }
    if (!lines_.empty() && !trimBlanks(lines_.back().text).empty()) lines_.push_back(added(""));
    lines_.push_back(added("[" + std::string(section) + "]"));
    lines_.push_back(std::move(newLine));
}

std::string IniFile::assemble(bool asUtf8) const {
    std::string bytes = prefix_;
    const bool reencode = asUtf8 && encoding_ != Encoding::Utf8;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (reencode)
            bytes += decode(line.kept) + mixedToUtf8(line.added);  // the text as read, now in UTF-8
        else
            bytes += line.kept + (asUtf8 ? mixedToUtf8(line.added) : utf8ToWin1252(line.added));
        // A line that was the last without an end and is followed by a line added now ends too.
        bytes += line.end.empty() && i + 1 < lines_.size() ? newLineEnd_ : line.end;
    }
    return bytes;
}

std::string IniFile::toBytes() const {
    if (encoding_ == Encoding::Utf8) return assemble(true);
    if (encoding_ == Encoding::Undecided) {
        for (const auto& line : lines_)
            if (firstOutsideWin1252(line.added)) return assemble(true);
    }
    std::string bytes = assemble(false);
    // Windows-1252 bytes that are valid UTF-8 would be read as UTF-8, as other text.
    if (hasHighByte(bytes) && isValidUtf8(bytes)) return assemble(true);
    return bytes;
}

void IniFile::save(const std::filesystem::path& file) const { writeFileAtomically(file.string(), toBytes()); }

void writeIniValues(const std::filesystem::path& file, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    IniFile ini = IniFile::load(file);
    for (const auto& [key, value] : values) ini.setValue(section, key, value);
    ini.save(file);
}

}  // namespace siops

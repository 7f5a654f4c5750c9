#pragma once
// Windows-style INI files: the accounting system's NUVA.INI and the module's own SIOPSNUVA.INI. In
// memory every text is UTF-8. On disk a file is UTF-8 when its bytes above 127 are valid UTF-8 (with
// or without a byte-order mark; a file with a mark is UTF-8 whatever follows it), else Windows-1252,
// the encoding of the Windows programs that share them. Section and key names match without regard
// to case; values are kept as written (blanks around them removed, backslashes and quotes untouched).
//
// The file is kept byte for byte: writing a value changes the bytes of that value alone, in the
// encoding the file was read in, and leaves the mark, the line ends (CR LF, LF or CR), the comments,
// the other sections and the other keys as they were. A file that is not written to reads back as
// the bytes it was read from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace siops {

class IniFile {
public:
    IniFile() = default;

    // Reads a file. A missing file reads as empty; a file that exists but cannot be read raises an
    // error of kind Other naming the file (so that a later save never replaces a file it did not read).
    static IniFile load(const std::filesystem::path& file);
    // Reads the bytes of a file.
    static IniFile fromBytes(std::string_view bytes);

    // How the file read was written: Undecided when it held no byte above 127 (ASCII, or no file).
    enum class Encoding { Undecided, Utf8, Windows1252 };
    Encoding encoding() const { return encoding_; }
    bool hasByteOrderMark() const { return !prefix_.empty(); }

    // Whether a section of that name (without regard to case) is in the file.
    bool hasSection(std::string_view section) const;

    // The value of the first line of the section that sets the key; nullopt when there is none.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view defaultValue = {}) const;

    // Sets a key: changes the value of the line that sets it (what comes before the value stays as
    // written), or adds a line at the end of its section, or adds the section at the end of the file.
    // Line breaks in the value become blanks. A line added ends as the file's first line does (CR LF
    // in a file without line ends).
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as written to disk. The values set are written in the encoding the file was read
    // in (in Windows-1252 a character it cannot hold becomes "?"). A file that held only ASCII takes
    // Windows-1252, or UTF-8 when a value set is outside Windows-1252 or its Windows-1252 bytes would
    // read as UTF-8. Likewise a Windows-1252 file whose bytes, once set, would read as UTF-8 (its
    // only other bytes above 127 were in the value replaced) is written whole in UTF-8, so that it
    // reads back as it was meant.
    std::string toBytes() const;

    // Writes the file whole or not at all: a temporary file in the same folder, renamed into place.
    // Raises an error of kind Other naming the file when that fails; the file on disk is then unchanged.
    void save(const std::filesystem::path& file) const;

private:
    struct Line {
        std::string kept;   // bytes of the file, as read
        std::string added;  // UTF-8 text set after them (a value, or a whole line added)
        std::string end;    // the line's end as read ("\r\n", "\n", "\r"), empty for the last
        std::string text;   // the line as UTF-8 text: kept decoded, then added
    };
    std::string decode(std::string_view kept) const;
    std::string assemble(bool asUtf8) const;

    Encoding encoding_ = Encoding::Undecided;
    std::string prefix_;               // byte-order marks before the first line
    std::string newLineEnd_ = "\r\n";  // the end of lines added
    std::vector<Line> lines_;
};

// Sets keys of one section of a file and keeps the rest of it: reads the file (missing: empty),
// sets the values in order and writes it whole or not at all.
void writeIniValues(const std::filesystem::path& file, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace siops

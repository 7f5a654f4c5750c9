#pragma once
// Windows-style INI files: the accounting system's NUVA.INI (read only) and the module's own
// SIOPSNUVA.INI. On disk they are 8-bit Windows-1252 with CR LF line ends; in memory every text is
// UTF-8. Section and key names match without regard to case; values are kept as written (blanks
// around them removed, backslashes and quotes untouched).
//
// The file is kept line by line, so that writing a value changes that one line and leaves the
// comments, the other sections and the other keys of the file as they were.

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
    // Reads the bytes of a file: Windows-1252, CR LF or LF (a UTF-8 byte-order mark selects UTF-8).
    static IniFile fromBytes(std::string_view bytes);

    // The value of the first line of the section that sets the key; nullopt when there is none.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view defaultValue = {}) const;

    // Sets a key: changes the line that sets it, or adds a line at the end of its section, or adds
    // the section at the end of the file. Line breaks in the value become blanks.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as written to disk: Windows-1252, every line ended by CR LF.
    std::string toBytes() const;

    // Writes the file whole or not at all: a temporary file in the same folder, renamed into place.
    // Raises an error of kind Other naming the file when that fails; the file on disk is then unchanged.
    void save(const std::filesystem::path& file) const;

private:
    std::vector<std::string> lines_;  // UTF-8, without line ends
};

// Sets keys of one section of a file and keeps the rest of it: reads the file (missing: empty),
// sets the values in order and writes it whole or not at all.
void writeIniValues(const std::filesystem::path& file, std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace siops

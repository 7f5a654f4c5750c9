/*
 * Finds the folder of the accounting installation, the one that holds NUVA.INI, and remembers the
 * user's choice of it. findInstallation tries the NUVA_CONFIG_DIR variable, then the program's own
 * folder, then the folder remembered in a settings file under the user's configuration folder.
 * rememberInstallation writes that file as one two-line section, and installationSettingFolder
 * reads it back. The folder chosen for the session lives in one process-wide optional, guarded by
 * a mutex, set by useInstallationFolder and read by installationFolderInUse.
 */
#include "shell/installation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "shell/safe_file.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Matched exactly: the section line must be "[Instalacao]" with no blanks or other case, and the
// key line must begin with "Pasta=".
constexpr const char* kSection = "[Instalacao]";
constexpr const char* kKey = "Pasta=";

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Function-local statics are built on first use, so no other file's static initializer can reach
// them before they exist.
std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& folderInUse() {
    static std::optional<std::string> folder;
    return folder;
}

// The user's home folder: HOME, else the password database's entry.
std::string homeFolder() {
    // An empty HOME counts as unset; a password entry that does not fit the buffer also yields an
    // empty result.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

std::string executableDirectory() {
    std::error_code ec;
    // When the link cannot be read, the current folder "./" stands in for the program's folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return "./";
    return withSlash(exe.parent_path().string());
}

bool holdsNuvaIni(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fileInDirectory(withSlash(folder), "NUVA.INI"), ec);
}

// access checks permission with the process's real user and group, not only that the file exists.
bool nuvaIniReadable(const std::string& folder) {
    return holdsNuvaIni(folder) &&
           ::access(fileInDirectory(withSlash(folder), "NUVA.INI").c_str(), R_OK) == 0;
}

std::string installationSettingsFile() {
    // A relative XDG_CONFIG_HOME is no settings folder (the desktop's base-folder rule): ignored.
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        base = withSlash(home) + ".config";
    }
    return withSlash(base) + "siops-nuva/instalacao.ini";
}

std::optional<std::string> installationSettingFolder(std::string_view text) {
    bool inSection = false;
    size_t start = 0;
    // The "<=" also reads a last line without a newline; "a\nb" yields "a" and "b", while "a\n"
    // yields "a" and "" and then stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        // Any other section line ends the section, so only keys directly under "[Instalacao]"
        // count.
        if (!line.empty() && line.front() == '[') {
            inSection = line == kSection;
        } else if (inSection && startsWith(line, kKey)) {
            const std::string_view folder = line.substr(std::string_view(kKey).size());
            // The first matching key decides: a relative folder, or one still holding CR or NUL,
            // yields nullopt without reading further lines.
            if (folder.empty() || folder.front() != '/' ||
                folder.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
                return std::nullopt;
            return withSlash(std::string(folder));
        }
    }
    return std::nullopt;
}

std::optional<std::string> installationSettingText(const std::string& absoluteFolder) {
    // Line breaks and NUL would split or cut the written line, so such a folder is refused rather
    // than written.
    if (absoluteFolder.empty() || absoluteFolder.front() != '/' ||
        absoluteFolder.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return std::nullopt;
    return std::string(kSection) + "\n" + kKey + withSlash(absoluteFolder) + "\n";
}

std::optional<std::string> rememberedInstallation(std::string& unreadable) {
    unreadable.clear();
    const std::string file = installationSettingsFile();
    if (file.empty()) return std::nullopt;
    try {
        // A missing file yields nullopt; a read failure is caught below and its message stored in
        // unreadable.
        const std::optional<std::string> text = readRegularFile(file);
        return text ? installationSettingFolder(*text) : std::nullopt;
    } catch (const std::exception& e) {
        unreadable = e.what();  // as if nothing had been chosen, and said where the places are listed
        return std::nullopt;
    }
}

std::optional<std::string> rememberedInstallation() {
    std::string unreadable;
    return rememberedInstallation(unreadable);
}

void rememberInstallation(const std::string& folder) {
    const std::string file = installationSettingsFile();
    if (file.empty()) throw otherError(msg::installationNotRemembered("~/.config", msg::kNoHomeFolder));
    std::error_code ec;
    // A relative folder is resolved against the current folder and normalized, so "../NUVA" from
    // /home/u/x becomes /home/u/NUVA.
    const std::string absolute = fs::absolute(folder, ec).lexically_normal().string();
    const std::optional<std::string> text = installationSettingText(absolute);
    if (!text) throw otherError(msg::installationNotRemembered(file, msg::kFolderNameHasLineBreak));
    // A failure here is ignored; it then shows as the write's error below, naming the file.
    fs::create_directories(fs::path(file).parent_path(), ec);
    try {
        writeFileAtomically(file, *text);
    } catch (const SafeFileError& e) {
        throw otherError(msg::installationNotRemembered(file, e.reason()));
    }
}

void useInstallationFolder(const std::string& folder) {
    std::lock_guard lock(folderMutex());
    if (folder.empty())
        folderInUse().reset();
    else
        folderInUse() = withSlash(folder);
}

std::optional<std::string> installationFolderInUse() {
    std::lock_guard lock(folderMutex());
    return folderInUse();
}

InstallationLookup findInstallation(const std::optional<std::string>& programFolder) {
    InstallationLookup found;
    found.programFolder = programFolder ? withSlash(*programFolder) : executableDirectory();
    found.settingsFile = installationSettingsFile();
    // Read even when an earlier source wins, so the result always reports the remembered folder
    // and any read error.
    found.remembered = rememberedInstallation(found.settingUnreadable).value_or("");
    const auto take = [&found](InstallationSource source, const std::string& folder) {
        found.source = source;
        found.folder = withSlash(folder);
        return found;
    };
    // A non-blank NUVA_CONFIG_DIR wins without any check that it holds NUVA.INI, and is taken
    // untrimmed.
    if (const char* named = std::getenv("NUVA_CONFIG_DIR"); named && !trimBlanks(named).empty())
        return take(InstallationSource::Named, named);
    if (holdsNuvaIni(found.programFolder))
        return take(InstallationSource::ProgramFolder, found.programFolder);
    if (holdsNuvaIni(found.remembered)) return take(InstallationSource::Remembered, found.remembered);
    // Nothing found: source and folder keep their defaults, and only the fields filled above are
    // set.
    return found;
}

}  // namespace siops

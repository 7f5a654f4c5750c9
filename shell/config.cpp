#include "shell/config.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "shell/config_messages.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/ini_file.h"
#include "shell/installation.h"
#include "shell/messages.h"
#include "shell/safe_file.h"
#include "shell/system_error_text.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigFile = "NUVA.INI";
constexpr const char* kSection = "NUVA";

std::function<void()>& exceptionHandlerInstaller() {
    static std::function<void()> installer;
    return installer;
}
// The thread that set the installer, the only one that runs it: the handler is the event loop's,
// and a run on a worker thread resolves the configuration directory too.
std::atomic<std::thread::id>& installerThread() {
    static std::atomic<std::thread::id> thread;
    return thread;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::optional<std::string> entryNoCase(const std::string& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::path(dir) / name, ec)) return dir + name;
    std::optional<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (equalsNoCase(entry, name) && (!found || entry < *found)) found = entry;
    }
    if (found) return dir + *found;
    return std::nullopt;
}

// Copies a file into place whole or not at all, never replacing a file that is already there.
bool copyWithoutOverwrite(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    const fs::path target(to);
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    bool ok = fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) {
        // Keeps an existing file: renameat2 with RENAME_NOREPLACE, or a hard link where the file
        // system does not offer it.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        ok = (errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), to.c_str()) == 0;
    }
    ::unlink(temp.c_str());
    return ok;
}

IniFile loadNuvaIni() {
    return IniFile::load(fileInDirectory(PASTA_CONFIGURACAO(kConfigFile, false), "nuva.ini"));
}

// root(x): x up to and including the installation folder "NUVA_8" (in upper case), else x itself.
std::string installationRoot(const std::string& path) {
    constexpr std::string_view kFolder = "NUVA_8";
    for (size_t i = 0; i + kFolder.size() <= path.size(); ++i)
        if (equalsNoCase(std::string_view(path).substr(i, kFolder.size()), kFolder))
            return path.substr(0, i) + std::string(kFolder);
    return path;
}

// The separator to append to a path that starts from root: "/" for a root written with "/" and
// without "\" (a path of this platform), else "\" (a Windows path, kept as written).
std::string separatorFor(const std::string& root) {
    return root.find('/') != std::string::npos && root.find('\\') == std::string::npos ? "/" : "\\";
}

// root, a separator unless it ends with one, and the folder name with a separator: "X\TABDEF\".
std::string folderUnder(const std::string& root, const std::string& folder) {
    const std::string s = separatorFor(root);
    return root + (endsWith(root, s) ? "" : s) + folder + s;
}

std::string withSeparator(const std::string& root) {
    const std::string s = separatorFor(root);
    return endsWith(root, s) ? root : root + s;
}

// Y - n on the integer value of the year, as decimal text; raises the conversion error when the
// year is not an integer.
std::string yearMinus(const std::string& year, long long n) {
    const long long y = toInteger(year);
    long long result = 0;
    if (__builtin_sub_overflow(y, n, &result)) throw conversionError(msg::notAnInteger(year));
    return std::to_string(result);
}

// The year of "DA"/"BA" codes: Y - k with a suffix k, else Y - 1.
std::string earlierYear(const std::string& year, const std::string& suffix) {
    return yearMinus(year, suffix.empty() ? 1 : toInteger(suffix));
}

// Ensures directory L: creates it when it is missing (one level: its parent must exist). A path
// with "\" is a Windows path: it names no directory here, and creating it would make one folder with
// backslashes in its name in the working directory, so it fails like any other directory that cannot
// be created.
void ensureDirectory(const std::string& dir) {
    if (dir.find('\\') == std::string::npos) {
        std::error_code ec;
        if (fs::is_directory(dir, ec)) return;
        if (::mkdir(dir.c_str(), 0777) == 0) return;
        if (errno == EEXIST && fs::is_directory(dir, ec)) return;
    }
    throw otherError(std::string(msg::kCannotCreateDirectory) + dir);
}

struct Settings {
    std::string year;             // Ano
    std::string server;           // Servidor
    std::string serverTabdef;     // ServidorTABDEF, effective
    std::string serverOs;         // SO_Servidor
    std::string basePath;         // Caminho_Base_Dados
    std::string serverDir;        // Diretorio_Servidor
    std::string basePathTabdef;   // Caminho_Base_Dados_TABDEF, effective
    std::string serverDirTabdef;  // Diretorio_Servidor_TABDEF, effective
    std::string baseRoot, dirRoot, tabRoot;
};

// A path of this platform that does not start from the root: not blank, no leading "/", and not a
// Windows path (no "\\", no drive letter).
bool isRelativeHere(const std::string& path) {
    return !trimBlanks(path).empty() && path[0] != '/' && path.find('\\') == std::string::npos &&
           !(path.size() >= 2 && path[1] == ':');
}

// A relative path of the configuration file is taken from the installation's folder, the folder of
// its NUVA.INI, whatever folder the program was started from. A terminal-services user's copy was
// made from that file and its paths were written for that folder too. Other paths stay as written.
std::string fromInstallationFolder(const std::string& path) {
    if (!isRelativeHere(path)) return path;
    std::error_code ec;
    std::string folder = fs::absolute(programDirectory(), ec).string();
    if (ec) folder = programDirectory();
    if (!endsWith(folder, "/")) folder += '/';
    return folder + path;
}

Settings readSettings() {
    const IniFile ini = loadNuvaIni();
    Settings s;
    s.year = ini.value(kSection, "Ano");
    s.server = ini.value(kSection, "Servidor");
    s.serverTabdef = ini.value(kSection, "ServidorTABDEF");
    s.serverOs = ini.value(kSection, "SO_Servidor", "WINDOWS");
    s.basePath = ini.value(kSection, "Caminho_Base_Dados");
    s.serverDir = fromInstallationFolder(ini.value(kSection, "Diretorio_Servidor"));
    s.basePathTabdef = ini.value(kSection, "Caminho_Base_Dados_TABDEF");
    s.serverDirTabdef = fromInstallationFolder(ini.value(kSection, "Diretorio_Servidor_TABDEF"));
    // In server mode Caminho_Base_Dados is the server's own path: a relative one is the server's to
    // resolve (its DatabaseAccess folders); in local mode it is a path of this workstation.
    if (s.server.empty()) s.basePath = fromInstallationFolder(s.basePath);

    if (trimBlanks(s.serverDirTabdef).empty()) s.serverDirTabdef = s.serverDir;
    s.baseRoot = installationRoot(s.basePath);
    if (s.basePathTabdef.empty()) s.basePathTabdef = s.baseRoot;
    if (s.serverTabdef.empty()) s.serverTabdef = s.server;
    s.dirRoot = installationRoot(s.serverDir);
    s.tabRoot = installationRoot(s.serverDirTabdef);
    return s;
}

// Server mode: "D" codes are paths as this workstation sees them, "B" codes as the server sees them.
std::string serverPath(const Settings& s, const std::string& c, const std::string& suffix) {
    const std::string& Y = s.year;
    const std::string sep = s.serverOs == "LINUX" ? "/" : "\\";
    const std::string w = separatorFor(s.serverDir);  // the workstation's separator
    const std::string onServer = s.server + ":" + s.basePath;

    if (c == "D") return s.serverDir + "ARQ" + Y + w;
    if (c == "B") return onServer + "ARQ" + Y + sep;
    if (startsWith(c, "DA")) return s.serverDir + "ARQ" + earlierYear(Y, suffix) + w;
    if (startsWith(c, "BA")) return onServer + "ARQ" + earlierYear(Y, suffix) + sep;
    if (c == "BS") return onServer + "ARQ" + yearMinus(Y, -1) + sep;
    if (startsWith(c, "B2A")) return onServer + "ARQ" + yearMinus(Y, 2) + sep;
    if (startsWith(c, "B3A")) return onServer + "ARQ" + yearMinus(Y, 3) + sep;
    if (startsWith(c, "B4A")) return onServer + "ARQ" + yearMinus(Y, 4) + sep;
    if (c == "TD") return folderUnder(s.tabRoot, "TABDEF");
    if (c == "TB") {
        const bool endsWithSep = endsWith(s.basePathTabdef, "\\") || endsWith(s.basePathTabdef, sep);
        return s.serverTabdef + ":" + s.basePathTabdef + (endsWithSep ? "" : sep) + "TABDEF" + sep;
    }
    if (c == "BK") return s.basePath + "ARQ" + Y + sep;
    if (c == "BKA") return s.basePath + "ARQ" + yearMinus(Y, 1) + sep;
    if (c == "BKT") return s.basePath + "ARQ" + Y + sep + "TEMP" + sep;
    if (c == "BKAD" || c == "BKAB" || c == "TPD" || c == "TPB") {
        // The workstation's directory is made; the "B" form names the same directory on the server.
        const std::string sub = c[1] == 'K' ? "BCK" : "TEMP";
        const std::string local = s.serverDir + "ARQ" + Y + w + sub + w;
        ensureDirectory(local);
        return c.back() == 'D' ? local : s.basePath + "ARQ" + Y + sep + sub + sep;
    }
    if (c == "AP") return s.serverDir;
    if (c == "DE" || c == "DI") {
        std::string dir = s.serverDir + "ARQ" + Y + w + (c == "DE" ? "EXPORTA" : "IMPORTA") + w;
        ensureDirectory(dir);
        return dir;
    }
    if (c == "RTM") {
        std::string dir = s.serverDir + "RTM" + w;
        ensureDirectory(dir);
        return dir;
    }
    if (c == "EXE") return withSeparator(s.dirRoot);
    return "";
}

// Local mode: everything lies under Caminho_Base_Dados.
std::string localPath(const Settings& s, const std::string& c, const std::string& suffix) {
    const std::string& Y = s.year;
    const std::string w = separatorFor(s.basePath);
    std::string yearDir = s.basePath + "ARQ" + Y + w;

    if (c == "B" || c == "D" || c == "BK") return yearDir;
    if (startsWith(c, "BA") || startsWith(c, "DA")) return s.basePath + "ARQ" + earlierYear(Y, suffix) + w;
    if (startsWith(c, "B2A")) return s.basePath + "ARQ" + yearMinus(Y, 2) + w;
    if (startsWith(c, "B3A")) return s.basePath + "ARQ" + yearMinus(Y, 3) + w;
    if (startsWith(c, "B4A")) return s.basePath + "ARQ" + yearMinus(Y, 4) + w;
    if (c == "AP") return s.basePath;
    std::string ensured;
    if (c == "BKAD" || c == "BKAB") ensured = yearDir + "BCK" + w;
    if (c == "TPB" || c == "TPD") ensured = yearDir + "TEMP" + w;
    if (c == "DE") ensured = yearDir + "EXPORTA" + w;
    if (c == "DI") ensured = yearDir + "IMPORTA" + w;
    if (c == "RTM") ensured = s.basePath + "RTM" + w;
    if (!ensured.empty()) {
        ensureDirectory(ensured);
        return ensured;
    }
    if (c == "EXE") return withSeparator(s.baseRoot);
    // A local installation keeps each year's directory side by side: the following year is beside it.
    if (startsWith(c, "BS")) return s.basePath + "ARQ" + yearMinus(Y, -1) + w;
    return folderUnder(s.baseRoot, "TABDEF");
}

}  // namespace

std::string programDirectory() {
    if (auto chosen = installationFolderInUse()) return *chosen;
    if (const char* dir = std::getenv("NUVA_CONFIG_DIR"); dir && !trimBlanks(dir).empty()) {
        const std::string d = dir;
        return endsWith(d, "/") ? d : d + "/";
    }
    return executableDirectory();
}

std::string fileInDirectory(const std::string& dir, const std::string& name) {
    return entryNoCase(dir, name).value_or(dir + name);
}

void setExceptionHandlerInstaller(std::function<void()> installer) {
    exceptionHandlerInstaller() = std::move(installer);
    installerThread().store(std::this_thread::get_id());
}

std::string PASTA_CONFIGURACAO(const std::string& fileName, bool forceCopy) {
    if (std::this_thread::get_id() == installerThread().load())
        if (const auto& install = exceptionHandlerInstaller()) install();

    std::string programDir = programDirectory();

    std::string userDir;
    if (const char* appData = std::getenv("APPDATA"); appData && !trimBlanks(appData).empty()) {
        const std::string a = appData;
        const std::string sep = a.find('/') != std::string::npos ? "/" : "\\";
        userDir = a + sep + "Varentis" + sep + "NUVA_8" + sep;
    }

    // Terminal-services mode is read from the program directory's file, whatever file was asked.
    const IniFile ini = IniFile::load(fileInDirectory(programDir, kConfigFile));
    const bool terminalServices = trimBlanks(ini.value(kSection, "TERMINAL_SERVICES", "N")) == "S";
    // Without APPDATA there is no per-user directory: everyone shares the program directory.
    if (!terminalServices || userDir.empty()) return programDir;

    if (!entryNoCase(userDir, fileName) || forceCopy) {
        std::error_code ec;
        fs::create_directories(userDir, ec);
        if (ec) return programDir;
        // An existing copy is never replaced; failing to copy over it falls back like any failure.
        if (entryNoCase(userDir, fileName) ||
            !copyWithoutOverwrite(fileInDirectory(programDir, fileName), userDir + fileName))
            return programDir;
    }
    return entryNoCase(userDir, fileName) ? userDir : programDir;
}

std::string readNuvaKey(const std::string& key, const std::string& defaultValue) {
    return loadNuvaIni().value(kSection, key, defaultValue);
}

namespace {

// Why a file named in a folder cannot be read, in the user's words; nothing when it can.
std::optional<std::string> fileProblem(const std::string& folder, const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return msg::configFileMissing(folder);  // a dangling link too
        if (err == EACCES) return msg::configFolderNoAccess(folder);
        if (err == ELOOP) return msg::configFileUnreadable(file, msg::kConfigLinkLoop);
        return msg::configFileUnreadable(file, systemErrorText(err) + ".");
    }
    if (!S_ISREG(st.st_mode))
        return msg::configFileUnreadable(
            file, std::string(S_ISDIR(st.st_mode)                          ? msg::kIsAFolder
                              : S_ISFIFO(st.st_mode)                       ? msg::kIsAPipe
                              : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? msg::kIsADevice
                                                                           : msg::kNotARegularFile) +
                      ".");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM) return msg::configFileUnreadable(file, msg::kConfigNoPermission);
        return msg::configFileUnreadable(file, systemErrorText(err) + ".");
    }
    ::close(fd);
    return std::nullopt;
}

// Why the bytes of a configuration file are no configuration the program can use.
std::optional<std::string> contentProblem(const std::string& file, const std::string& bytes) {
    const auto damaged = [&file](const std::string& reason) { return msg::configFileDamaged(file, reason); };
    if (bytes.find('\0') != std::string::npos) return damaged(msg::kConfigNotText);
    const IniFile ini = IniFile::fromBytes(bytes);
    if (!ini.hasSection(kSection)) return damaged(msg::kConfigNoSection);
    const std::string year = ini.value(kSection, "Ano");
    if (year.empty()) return damaged(msg::kConfigNoYear);
    if (year.find_first_not_of("0123456789") != std::string::npos || year.size() > 9)
        return damaged(msg::configYearNotAYear(year));
    if (trimBlanks(ini.value(kSection, "Caminho_Base_Dados")).empty()) return damaged(msg::kConfigNoDataPath);
    if (!ini.value(kSection, "Servidor").empty() &&
        trimBlanks(ini.value(kSection, "Diretorio_Servidor")).empty())
        return damaged(msg::kConfigNoWorkstationPath);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> configurationProblem(bool* fileMissing) {
    bool ignored = false;
    bool& missing = fileMissing ? *fileMissing : ignored;
    missing = false;
    const std::string programDir = programDirectory();
    struct stat st {};
    if (::stat(programDir.c_str(), &st) != 0) {
        if (errno == EACCES) return msg::configFolderNoAccess(programDir);
        missing = true;
        return errno == ENOTDIR ? msg::configFolderNotAFolder(programDir)
                                : msg::configFolderMissing(programDir);
    }
    missing = true;
    if (!S_ISDIR(st.st_mode)) return msg::configFolderNotAFolder(programDir);
    if (!entryNoCase(programDir, kConfigFile)) return msg::configFileMissing(programDir);
    missing = false;
    // The program directory's file is read first (for terminal-services mode), then the file whose
    // paths count, which is a user's copy in that mode.
    if (auto problem = fileProblem(programDir, fileInDirectory(programDir, kConfigFile))) return problem;
    std::string dir, file;
    try {
        dir = PASTA_CONFIGURACAO(kConfigFile, false);
        file = fileInDirectory(dir, "nuva.ini");
        if (auto problem = fileProblem(dir, file)) {
            std::error_code ec;
            missing = !fs::exists(file, ec) && !ec;
            return problem;
        }
        const std::optional<std::string> bytes = readRegularFile(file);
        missing = !bytes;
        if (!bytes) return msg::configFileMissing(dir);
        return contentProblem(file, *bytes);
    } catch (const AppError& e) {
        return msg::configFileUnreadable(file.empty() ? programDir + kConfigFile : file, e.text());
    }
}

std::string RETORNA_CAMINHO(const std::string& code) {
    const Settings s = readSettings();
    const std::string c = upperAscii(code);
    const std::string suffix = c.size() > 2 ? c.substr(2) : "";
    return s.server.empty() ? localPath(s, c, suffix) : serverPath(s, c, suffix);
}

}  // namespace siops

#pragma once
// Which installation of the accounting system a program opens: the folder of its NUVA.INI. On a
// Linux desktop the programs live in /usr/bin, not inside the installation, so besides the folder
// named on the command line and the program's own folder the user's last choice is remembered.
//
// Looked for, in this order:
//   1. the folder named by --config-dir or the environment variable NUVA_CONFIG_DIR, taken as it is
//      (a folder named on purpose is never swapped for another one);
//   2. the program's own folder, when it holds NUVA.INI (an installation that keeps the program
//      inside it);
//   3. the installation the user chose last time, when it still holds NUVA.INI: a per-user setting,
//      $XDG_CONFIG_HOME/siops-nuva/instalacao.ini (~/.config/... when XDG_CONFIG_HOME is unset).
//
// A program resolves it once, at start-up. A folder found in 3 or chosen by the user is then fixed
// for the process with useInstallationFolder, so that another process changing the setting never
// moves a running program to another installation.
//
//   const InstallationLookup found = findInstallation();
//   if (found.source == InstallationSource::Remembered) useInstallationFolder(found.folder);

#include <optional>
#include <string>
#include <string_view>

namespace siops {

enum class InstallationSource {
    Named,          // --config-dir or NUVA_CONFIG_DIR
    ProgramFolder,  // the program's own folder holds NUVA.INI
    Remembered,     // the installation chosen last time
    NotFound,
};

struct InstallationLookup {
    InstallationSource source = InstallationSource::NotFound;
    std::string folder;             // with a trailing "/"; empty when nothing was found
    std::string programFolder;      // the program's own folder, with a trailing "/"
    std::string settingsFile;       // the per-user setting; empty when the user has no home folder
    std::string remembered;         // the folder the setting names (found or not); empty when none
    std::string settingUnreadable;  // why the setting could not be read; empty when it could or there is none
};

// The lookup above. programFolder: the folder of the running executable unless given.
InstallationLookup findInstallation(const std::optional<std::string>& programFolder = std::nullopt);

// The folder of the running executable, with a trailing "/".
std::string executableDirectory();

// folder holds a file NUVA.INI (its name in any case), a regular file or a link to one.
bool holdsNuvaIni(const std::string& folder);
// That file, readable by this user.
bool nuvaIniReadable(const std::string& folder);

// The per-user setting's file; empty when neither XDG_CONFIG_HOME nor a home folder is known.
std::string installationSettingsFile();
// The absolute folder the setting names, with a trailing "/"; nothing when there is no setting.
std::optional<std::string> rememberedInstallation();
// The same; a setting that is there but cannot be read gives nothing, and unreadable says why.
std::optional<std::string> rememberedInstallation(std::string& unreadable);
// Writes the setting (whole or not at all). folder is made absolute. Raises an error with a
// Portuguese message when the setting cannot be written or the folder's name cannot be kept in it.
void rememberInstallation(const std::string& folder);

// The setting's text, read and written: "[Instalacao]" and "Pasta=" + an absolute folder. The reader
// gives the folder with a trailing "/", or nothing for a text that names no absolute folder (another
// section, a relative folder, a line break or NUL in it); the writer refuses such a folder (nothing).
std::optional<std::string> installationSettingFolder(std::string_view text);
std::optional<std::string> installationSettingText(const std::string& absoluteFolder);

// Fixes the installation of this process: programDirectory() answers folder from now on, before
// NUVA_CONFIG_DIR. Empty text undoes it.
void useInstallationFolder(const std::string& folder);
// The folder fixed above, if any.
std::optional<std::string> installationFolderInUse();

}  // namespace siops

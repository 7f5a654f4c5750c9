#pragma once
// How this process sets up the Firebird client before its first use, so that it works on real
// installations:
//
// - File names are UTF-8 on this platform. The engine converts them with the process's character
//   type, which is the C locale (ASCII) until someone calls setlocale: a folder such as
//   "SÃO JOÃO DO PIAUÍ" could not be opened. When LC_CTYPE is not a UTF-8 one, it becomes "C.UTF-8".
// - The accounting system keeps the year's database open while this program runs beside it. The
//   embedded engine in its default mode ("Super") holds a database file for one process alone; in
//   "SuperClassic" the engines of several processes share it. The program runs the embedded engine
//   from a Firebird root folder of its own: a copy of the installed root's firebird.conf with
//   ServerMode = SuperClassic, its character-set library copied (the engine refuses one it reaches
//   through a link), and links to everything else. The folder is private to the user (under
//   $XDG_CACHE_HOME or ~/.cache, mode 0700, checked to be the user's own) and is named after what
//   it was made from, so a change of the installed configuration makes a new one. The environment
//   variable FIREBIRD then names it, for this process and the programs it starts.
//
// - The engine keeps the locks of a local database in files of a lock folder, which it picks once
//   per process (the environment variable FIREBIRD_LOCK, else /tmp/firebird, which only root and
//   the firebird group may use). Two engines that open one database through two different lock
//   folders do not see each other's locks and corrupt it, so every process of this program uses the
//   same folder for a database, whoever runs it: the folder ".siops-nuva-lock" in the installation's
//   data root (the folder that holds the "ARQ<year>" folders of the yearly databases). It is made
//   as open as the data root is to its group (so the users who share an installation through a group
//   share its locks) and never open to other users. FIREBIRD_LOCK set by the user wins.
//
// Settings: SIOPS_FIREBIRD_MODE ("SuperClassic", the default, or "Classic"; "Super" leaves the
// installed configuration alone; any other value is refused, shell/environment_settings.h) and FIREBIRD (the
// installed root to start from, when Firebird is not where Debian puts it).

#include <string>

namespace siops::fb {

// Does the above once per process; called before the client library is first used (the two
// programs call it first thing, and the first connection does too). Never raises: when the private
// root cannot be made, the installed configuration is used as it is.
void prepareClient();

// The lock folder of the local database at databasePath (absolute, or relative to the current folder;
// the file need not exist yet): ".siops-nuva-lock" in the folder that holds the database's
// "ARQ<digits>" folder, or in the database's own folder when that is not one.
std::string lockFolderFor(const std::string& databasePath);

// Before the engine opens (or creates) the local database at databasePath: makes the engine use
// lockFolderFor(databasePath), creating it when missing, unless FIREBIRD_LOCK was set when the
// program started (that folder is then used for every database). Returns the folder in use. Raises a
// Database AppError with a Portuguese message (naming the folder and the remedies) when the folder
// cannot be made or used, or when this process already uses another lock folder (a database of
// another installation: the engine cannot change it until the program starts again).
std::string useLockFolderFor(const std::string& databasePath);

// Whether location names a local database (a plain path, opened by the embedded engine) rather than
// one on a server ("host:path", "host/port:path").
bool isLocalLocation(const std::string& location);

// The lock folder the client library uses (without a final "/"); reading it fixes it for the process.
std::string engineLockFolder();

// The system's reason (an errno value) why a lock folder cannot be made or used, in the user's words.
std::string lockFolderReason(int error);

}  // namespace siops::fb

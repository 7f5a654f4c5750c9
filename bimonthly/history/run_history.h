#pragma once
// The history of generations: every successful run kept beside the installation, in the folder
// HISTORICO_SIOPS of the year's data directory, one folder per run whose name sorts by time
// ("2016-B6-CONS-20261213T142501Z-1a2b3c4d"). An entry holds the collector files exactly as the run
// wrote them, the run's conferência (conferencia.json) and a manifest (manifesto.json). An entry is
// written under a temporary name and renamed when whole, so that a reader (or another machine of the
// office writing its own entry at the same time) never sees half of one. Nothing here changes a file
// of the output folder.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "collector/formatting.h"

namespace siops {
class GenerationRun;
struct GenerationInput;
struct Conference;
}  // namespace siops

namespace siops::history {

// A collector file of an entry.
struct KeptFile {
    std::string kind;  // "receita", "despesa", "subfuncao"
    std::string name;  // file name, without folder
    long long size = 0;
    std::string sha256;  // lowercase hex
};

// The column totals of one kind and year of a run's files (the following year's column of the 6th
// bimester is a year of its own).
struct KindTotals {
    std::string kind;
    int year = 0;
    std::vector<std::string> columns;  // the files' value items: "V0", "V1", ...
    std::vector<Cents> totals;         // one per column
};

struct Manifest {
    std::string id;  // the entry's folder name (not written in the manifest itself)
    int year = 0;
    int bimester = 0;
    std::optional<long long> entity;  // nothing: consolidated
    std::string municipalityCode;
    std::string version;  // the collector's version as typed
    std::string folder;   // the output folder, ending with "/"
    std::string user;
    std::string started, finished;  // UTC, "2026-12-13T14:25:01.123Z"
    std::string programVersion;
    std::vector<std::string> kindsAsked;  // the kinds the run was asked for
    std::vector<KeptFile> files;
    std::vector<KindTotals> totals;
    bool conference = false;  // conferencia.json is there
};

// What a successful run leaves to keep.
struct RunToKeep {
    int year = 0;
    int bimester = 0;
    std::optional<long long> entity;
    std::string municipalityCode, version, user;
    std::string started, finished;        // as utcTimestamp gives them
    std::vector<std::string> kindsAsked;  // "receita" and/or "despesa", "subfuncao"
    std::vector<std::string> files;       // the collector files the run put in place (paths)
    // Their bytes as the run wrote them, by path; a file without them is read from its path.
    std::map<std::string, std::string> bytes;
    std::optional<std::string> conferenceJson;
};

// The bytes of a run's files by kind, as read for a comparison; a kind asked for whose file is not
// there has no entry.
struct FileSet {
    std::vector<std::string> kindsAsked;
    std::map<std::string, std::string> bytes;  // kind -> file content
};

// What a run that has just succeeded leaves to keep: its inputs as the run took them, the files it
// put in place and its conferência (nothing when that failed).
RunToKeep runToKeep(const GenerationRun& run, const GenerationInput& input, const std::string& user,
                    const std::string& started, const std::string& finished, const Conference* conference);

struct KeepResult {
    std::optional<Manifest> kept;  // the entry written
    std::string notKeptReason;     // why not, when not (the run still succeeded)
    Manifest manifest;             // the run's manifest, kept or not
    FileSet files;                 // what the run's files held when read
};

// The manifest of a run that has just succeeded (no id yet) and what its files hold, read from the
// output folder; false, with the reason and what was read before it, when a file cannot be read or
// is no collector file.
struct RunFiles {
    Manifest manifest;
    FileSet files;
};
bool readRunFiles(const RunToKeep& run, RunFiles& read, std::string& reason);

// A manifest for the files an entry names as the output folder holds them now (no id, user or
// times): sizes, SHA-256 and totals of what is there.
Manifest manifestOfFiles(const Manifest& entry, const FileSet& files);

// The history folder of the installation: RETORNA_CAMINHO("D") + "HISTORICO_SIOPS/".
std::string historyFolder();

// Now, in UTC with milliseconds: "2026-12-13T14:25:01.123Z".
std::string utcTimestamp();
// The login name of the process's user (the password database's name, else the user id).
std::string loginName();
// "13/12/2026 11:25" in the machine's local time, from a manifest's time.
std::string localTimeText(const std::string& utc);

// Keeps a successful run in root (created when missing). Never raises: a folder that cannot be
// written (read-only, full disk, no permission) gives notKeptReason and leaves no part of the
// entry behind.
KeepResult keepRun(const std::string& root, const RunToKeep& run);

// An entry as it is found: its manifest, or why it cannot be used.
struct Entry {
    std::string id;
    std::optional<Manifest> manifest;
    std::string damage;  // empty when the entry can be used
    bool usable() const { return manifest && damage.empty(); }
};

// Why the history folder root cannot be read (a link to nothing, not a folder, no permission);
// nothing when it can, or when it is not there (no run kept yet).
std::optional<std::string> historyFolderProblem(const std::string& root);

// Every entry in root, newest first (a missing folder: none). The files are checked by presence,
// size and content (SHA-256: hashed again whenever a file may have changed since it was last found
// sound), and an entry that cannot be read is damaged with the reason.
std::vector<Entry> listEntries(const std::string& root);

// The files of an entry, each checked against its size and SHA-256; nothing with the reason in
// damage when one is missing or differs.
std::optional<FileSet> readEntryFiles(const std::string& root, const Manifest& manifest, std::string& damage);
// The files that the entry names, as the output folder holds them now (a missing file: no entry).
FileSet readCurrentFiles(const Manifest& manifest);

// Whether two manifests are runs of the same set: municipality code, year, bimester and entity.
bool sameSet(const Manifest& a, const Manifest& b);

// The usable entry of the same set made before `current` (by finishing time), if any.
std::optional<Manifest> previousRun(const std::vector<Entry>& entries, const Manifest& current);

// The file name a manifest may hold: letters, digits, "_", "-" and ".", no "..", nothing hidden.
bool safeFileName(const std::string& name);

// The manifest as JSON (the entry's manifesto.json; with "id" first when withId).
std::string manifestJson(const Manifest& manifest, bool withId, int indent = 0);

// The runs of one bimester and entity of a municipality (any municipality code when empty): what
// the generation window's "Histórico" lists.
struct RunSet {
    int bimester = 0;
    std::optional<long long> entity;  // nothing: consolidated
    std::string municipalityCode;
};
// Whether the entry is a run of the set. An entry without a manifest is placed by its folder's name
// ("2016-B6-CONS-...", "2016-B6-E2-..."), which names no municipality.
bool entryOfSet(const Entry& entry, const RunSet& set);

// A kept run's collector files put back into a folder, so that an older version can be sent again.
struct RestoreResult {
    enum class Outcome {
        Restored,
        Damaged,        // a file of the entry is missing or differs from its manifest: reason says which
        FolderRefused,  // the folder is not given, not there or not a folder: reason is the message
        WouldReplace,  // a file of that name is in the folder and replacing was not asked: reason is its path
    };
    Outcome outcome = Outcome::Restored;
    std::string reason;
    std::vector<std::string> restored;  // the files put in place, in the manifest's order
};
// The entry's files that the folder already holds (their paths in it).
std::vector<std::string> filesInTheWay(const Manifest& manifest, const std::string& folder);
// Copies the entry's collector files into folder (taken as the output folder is: outputFolderAsMeant).
// Every file is read and checked against its size and SHA-256, the folder checked, and (unless
// replace) every name checked to be free before the first byte is written; then each file is written
// whole beside its target and they are put in place together. A failure to write raises AppError and
// leaves the folder as it was.
RestoreResult restoreEntry(const std::string& root, const Manifest& manifest, const std::string& folder,
                           bool replace);

}  // namespace siops::history

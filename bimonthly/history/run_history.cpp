/*
 * Keeps each successful generation run as an entry of the history folder: a folder holding copies
 * of the files the run wrote, the optional conferencia.json and a manifesto.json that records each
 * file's kind, size and SHA-256 and the totals of the files. keepRun builds the manifest from the
 * bytes the run wrote (readRunFiles), writes everything into a dot-named temporary folder tagged
 * with this host and process, then renames it into place and syncs it. listEntries reads every
 * visible folder through readEntry, which checks it against its manifest with the VerifiedFiles
 * cache, and sorts the entries newest first; previousRun and entryOfSet pick from that list.
 * readEntryFiles hashes an entry's files again before they are compared or put back by
 * restoreEntry. The id format built in keepRun is read back by entryOfSet, and the temporary
 * prefix is shared by keepRun, removeStaleTemporaries and the dot-name skip of listEntries.
 */
#include "bimonthly/history/run_history.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/messages.h"
#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/safe_file.h"
#include "shell/system_error_text.h"
#include "siops_version.h"

namespace siops::history {
namespace fs = std::filesystem;

namespace {

// parseManifest refuses a kept file with this name or the conference's, so no listed file can take
// the place of either.
constexpr const char* kManifestName = "manifesto.json";
constexpr const char* kConferenceName = "conferencia.json";
// Starts with a dot so that listEntries skips a folder still being written.
constexpr const char* kTemporaryPrefix = ".tmp-";

// fromRawData wraps the string without copying, which holds because the wrapper lives only within
// this call; the result is 64 lowercase hex characters, the length parseManifest demands.
std::string sha256Hex(const std::string& bytes) {
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

// The kind comes from the name's ending alone: a name ending in "Receita.IMPT" gives "receita",
// and any other ending gives an empty kind, which readRunFiles treats as a file it cannot keep.
std::string kindOfFileName(const std::string& name) {
    const auto endsWith = [&name](const std::string& suffix) {
        return name.size() >= suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith("Receita.IMPT")) return msg::kKindRevenue;
    if (endsWith("Despesa.IMPT")) return msg::kKindExpense;
    if (endsWith("SubFunc.IMPT")) return msg::kKindSubFunction;
    return {};
}

// Every character that is not a letter or digit becomes '_', so the host adds no '-' or '/' to a
// temporary's name: "pc-01.local" gives "pc_01_local"; a failed call or an empty name gives
// "host".
std::string hostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "host";
    std::string h;
    for (const char* p = buf; *p; ++p) h += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return h.empty() ? "host" : h;
}

// "2026-12-13T14:25:01.123Z" -> "20261213T142501Z".
std::string compactTime(const std::string& utc) {
    // Only the first 19 characters are kept, so the milliseconds and the zone letter go and one
    // 'Z' is added back.
    std::string out;
    for (const char c : utc.substr(0, 19))
        if (c != '-' && c != ':') out += c;
    return out + "Z";
}

// An entity 12 gives "E12", none gives "CONS"; entryOfSet rebuilds the same part to match entries
// by their id.
std::string entityPart(const std::optional<long long>& entity) {
    return entity ? "E" + std::to_string(*entity) : std::string("CONS");
}

// Temporary entries of this machine whose process no longer runs (killed while writing): removed.
// Another machine's are left to it: its processes cannot be seen from here.
void removeStaleTemporaries(const std::string& root) {
    // Temporaries are named ".tmp-<host>-<pid>-<id>", so what follows this prefix starts with the
    // pid.
    const std::string mine = std::string(kTemporaryPrefix) + hostName() + "-";
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(mine, 0) != 0) continue;
        const std::string rest = name.substr(mine.size());
        // strtol stops at the '-' after the pid; a name with no number there gives 0 and is
        // skipped below.
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 only asks whether the process exists: the folder is removed only on ESRCH, so a
        // live process of another user (EPERM) or any process that now has that pid keeps it.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// Rounds rather than truncates, so 1234.56, whose product by 100 may land just under 123456 in
// binary, still gives 123456 cents.
Cents centsFromJson(double v) { return std::llround(v * 100.0); }

// Returns nothing and sets why at the first problem found; fields that are only shown (versao,
// usuario, inicio, pasta_saida) are not required and become empty when absent.
std::optional<Manifest> parseManifest(const std::string& bytes, std::string& why) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        why = "não é um JSON válido (posição " + std::to_string(error.offset) + ")";
        return std::nullopt;
    }
    if (!doc.isObject()) {
        why = "não é um objeto JSON";
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // Records only the first failure, so why names the earliest bad field even when several are
    // bad.
    const auto need = [&o, &why](const char* key, bool ok) {
        if (!ok && why.empty()) why = std::string("campo ") + key + " ausente ou inválido";
        return ok;
    };
    Manifest m;
    // The non-short-circuit & evaluates every check, in the order written, before the single
    // return below.
    bool ok = need("exercicio", o.value("exercicio").isDouble()) &
              need("bimestre", o.value("bimestre").isDouble()) &
              need("codigo_municipio", o.value("codigo_municipio").isString()) &
              need("fim", o.value("fim").isString()) & need("arquivos", o.value("arquivos").isArray());
    if (!ok) return std::nullopt;
    m.year = o.value("exercicio").toInt();
    m.bimester = o.value("bimestre").toInt();
    // A bimester outside 1 to 6 makes the whole manifest unreadable.
    if (!need("bimestre", m.bimester >= 1 && m.bimester <= 6)) return std::nullopt;
    // An absent or null "empresa" leaves the entity empty, which is the consolidated run.
    if (o.value("empresa").isDouble()) m.entity = static_cast<long long>(o.value("empresa").toDouble());
    m.municipalityCode = o.value("codigo_municipio").toString().toStdString();
    m.version = o.value("versao").toString().toStdString();
    m.folder = o.value("pasta_saida").toString().toStdString();
    m.user = o.value("usuario").toString().toStdString();
    m.started = o.value("inicio").toString().toStdString();
    m.finished = o.value("fim").toString().toStdString();
    m.programVersion = o.value("versao_programa").toString().toStdString();
    // manifestJson writes the conference's file name or null, so a string here means the entry
    // must hold conferencia.json.
    m.conference = o.value("conferencia").isString();
    for (const auto& k : o.value("tipos_pedidos").toArray())
        m.kindsAsked.push_back(k.toString().toStdString());
    for (const auto& f : o.value("arquivos").toArray()) {
        const QJsonObject fo = f.toObject();
        KeptFile kf;
        kf.kind = fo.value("tipo").toString().toStdString();
        kf.name = fo.value("nome").toString().toStdString();
        // A missing size reads as -1 and fails the check on the kind, size and hash below.
        kf.size = static_cast<long long>(fo.value("tamanho").toDouble(-1));
        kf.sha256 = fo.value("sha256").toString().toStdString();
        if (!safeFileName(kf.name) || kf.name == kManifestName || kf.name == kConferenceName) {
            why = msg::kDamagedBadName;
            return std::nullopt;
        }
        // Every file needs a kind, a size of zero or more and a 64-character hash, or the manifest
        // is refused.
        if (!need("arquivos", !kf.kind.empty() && kf.size >= 0 && kf.sha256.size() == 64))
            return std::nullopt;
        m.files.push_back(std::move(kf));
    }
    // Totals may be absent; each present one must have as many values as column names.
    for (const auto& t : o.value("totais").toArray()) {
        const QJsonObject to = t.toObject();
        KindTotals kt;
        kt.kind = to.value("tipo").toString().toStdString();
        kt.year = to.value("exercicio").toInt();
        for (const auto& c : to.value("colunas").toArray()) kt.columns.push_back(c.toString().toStdString());
        for (const auto& v : to.value("valores").toArray()) kt.totals.push_back(centsFromJson(v.toDouble()));
        if (!need("totais", kt.columns.size() == kt.totals.size())) return std::nullopt;
        m.totals.push_back(std::move(kt));
    }
    return m;
}

// The files of a history found sound, remembered between listings so that a listing hashes again
// only what may have changed: per file, the device, inode, size and modification and change times
// under which its content last had the SHA-256 recorded. The change time moves with every write,
// rename or change of mode and cannot be set back by a user, so a file that still has all of them
// has the bytes that were hashed. One cache per history folder, in the user's cache folder; without
// one, every listing hashes every file.
class VerifiedFiles {
public:
    // Without an absolute XDG_CACHE_HOME or HOME there is no cache path, and holds then reads and
    // hashes every file.
    explicit VerifiedFiles(const std::string& root) {
        const char* xdg = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        std::string base;
        if (xdg && *xdg == '/')
            base = xdg;
        else if (home && *home == '/')
            base = std::string(home) + "/.cache";
        if (base.empty()) return;
        // The 64-bit FNV-1a hash of the history folder's path gives each history its own cache
        // file, "historico-" followed by 16 hex digits.
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the folder's name
        for (const unsigned char c : root) {
            h ^= c;
            h *= 1099511628211ull;
        }
        char name[64];
        std::snprintf(name, sizeof name, "historico-%016llx", static_cast<unsigned long long>(h));
        path_ = base + "/siops-nuva/" + name;
        // Only this user's own cache is believed (a shared HOME, a command run with another's).
        struct stat st {};
        // A missing cache, or one owned by a different effective user, leaves known_ empty.
        if (::stat(path_.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFile(path_);
        } catch (const std::exception&) {
        }
        if (!bytes) return;
        std::istringstream in(*bytes);
        // The cache holds one "key hash" pair a line, as the destructor writes them.
        for (std::string key, sha; in >> key >> sha;) known_[key] = sha;
    }
    // Saving happens when the listing ends, after keepUnchanged has said whether anything moved.
    ~VerifiedFiles() {
        if (path_.empty()) return;
        if (!changed_) {
            ::utimensat(AT_FDCWD, path_.c_str(), nullptr, 0);  // in use: kept from the pruning below
            return;
        }
        // Only the files confirmed in this listing are written, so files of removed entries drop
        // out.
        std::string text;
        for (const auto& [key, sha] : seen_) {
            text += key;
            text += ' ';
            text += sha;
            text += '\n';
        }
        std::error_code ec;
        const fs::path folder = fs::path(path_).parent_path();
        fs::create_directories(folder, ec);
        // The caches of histories not listed for months (installations gone, tests' copies) go.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 90);
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ignored;
            if (it->path().filename().string().rfind("historico-", 0) == 0 &&
                fs::last_write_time(it->path(), ignored) < old)
                fs::remove(it->path(), ignored);
        }
        try {
            // A failure to save is ignored and only costs a full hashing next time.
            writeFileAtomically(path_, text);
        } catch (const std::exception&) {
            // Only a shortcut: the next listing hashes again.
        }
    }
    VerifiedFiles(const VerifiedFiles&) = delete;
    VerifiedFiles& operator=(const VerifiedFiles&) = delete;

    // Whether the file (stat st) holds the bytes whose SHA-256 is sha256; false with the reason in
    // `why` when it cannot be read.
    bool holds(const std::string& file, const struct stat& st, const std::string& sha256, std::string& why) {
        // The key joins device and inode in hex, size, and modification and change times to the
        // nanosecond; any write, rename or chmod changes the change time and so the key.
        char key[160];
        std::snprintf(key, sizeof key, "%llx:%llx:%lld:%lld.%09ld:%lld.%09ld",
                      static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                      static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                      st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
        // A key already known with the same expected hash is believed without reading the file.
        if (const auto k = known_.find(key); k != known_.end() && k->second == sha256) {
            seen_[key] = sha256;
            return true;
        }
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFile(file);
        } catch (const AppError& e) {
            why = e.text();
            return false;
        } catch (const std::exception& e) {
            why = exceptionReason(e);
            return false;
        }
        // A missing file or a hash that differs returns false with why left empty, which readEntry
        // reports as content different from the manifest.
        if (!bytes || sha256Hex(*bytes) != sha256) return false;
        seen_[key] = sha256;
        // A newly hashed file means the cache must be written again.
        changed_ = true;
        return true;
    }
    // Call once after all holds calls of a listing and before destruction.
    void keepUnchanged() {
        // Entries not seen are dropped only when something else changed.
        if (seen_.size() != known_.size()) changed_ = true;
    }

private:
    std::string path_;
    // known_ is what the cache file held; seen_ is what this listing confirmed and is what gets
    // saved.
    std::map<std::string, std::string> known_, seen_;
    bool changed_ = false;
};

// Checks in order, each failure setting damage and returning at once: a folder, a readable
// manifest, a valid one, then per file present and regular, of the recorded size, with the
// recorded hash, and last no file the manifest does not name; an empty damage means the entry is
// sound.
Entry readEntry(const fs::path& folder, VerifiedFiles& verified) {
    Entry e;
    e.id = folder.filename().string();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        e.damage = msg::kDamagedNotAFolder;
        return e;
    }
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFile((folder / kManifestName).string());
    } catch (const std::exception& error) {
        e.damage = msg::damagedManifest(exceptionReason(error));
        return e;
    }
    if (!bytes) {
        e.damage = msg::kDamagedNoManifest;
        return e;
    }
    std::string why;
    e.manifest = parseManifest(*bytes, why);
    if (!e.manifest) {
        e.damage = msg::damagedManifest(why);
        return e;
    }
    // The id is the folder's name, since manifestJson writes the manifest on disk without one.
    e.manifest->id = e.id;
    std::set<std::string> expected = {kManifestName};
    if (e.manifest->conference) expected.insert(kConferenceName);
    for (const KeptFile& f : e.manifest->files) {
        expected.insert(f.name);
        struct stat st {};
        // The size is compared before the hash, so a file of the wrong length is never read.
        if (::stat((folder / f.name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            e.damage = msg::damagedMissingFile(f.name);
            return e;
        }
        if (st.st_size != f.size) {
            e.damage = msg::damagedFileSize(f.name);
            return e;
        }
        std::string why;
        if (!verified.holds((folder / f.name).string(), st, f.sha256, why)) {
            e.damage = why.empty() ? msg::damagedFileHash(f.name) : msg::damagedUnreadable(f.name, why);
            return e;
        }
    }
    // Any extra name, hidden ones included, marks the entry damaged, since the set of files is
    // part of what the manifest vouches for.
    fs::directory_iterator it(folder, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!expected.contains(name)) {
            e.damage = msg::damagedForeignFile(name);
            return e;
        }
    }
    // An error while listing the folder leaves it damaged as unreadable.
    if (ec) e.damage = msg::damagedUnreadable(e.id, readFailureReason(ec.value()));
    return e;
}

// Indents each total one step deeper than pad; an empty list gives "[]".
std::string totalsJson(const std::vector<KindTotals>& totals, const std::string& pad) {
    std::string out = "[";
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const KindTotals& t = totals[i];
        out += (i ? ",\n" : "\n") + pad + "  {\"tipo\": " + jsonString(t.kind) +
               ", \"exercicio\": " + std::to_string(t.year) + ", \"colunas\": [";
        for (std::size_t c = 0; c < t.columns.size(); ++c) out += (c ? ", " : "") + jsonString(t.columns[c]);
        out += "], \"valores\": [";
        for (std::size_t c = 0; c < t.totals.size(); ++c) out += (c ? ", " : "") + centsNumber(t.totals[c]);
        out += "]}";
    }
    return out + (totals.empty() ? "]" : "\n" + pad + "]");
}

}  // namespace

// Allows only letters, digits, '_', '-' and '.', with no leading dot and no "..": "X_Receita.IMPT"
// passes, "a/b", ".x" and "a..b" fail, so a name always stays inside its entry's folder.
bool safeFileName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// Ends with '/', because callers append an entry's id directly to it.
std::string historyFolder() { return RETORNA_CAMINHO("D") + msg::kHistoryFolderName + "/"; }

// Every field is zero-padded to a fixed width, so comparing two of these strings orders them by
// time, as listEntries and previousRun rely on.
std::string utcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same instant as the seconds.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// Falls back to the numeric user id when the account has no name.
std::string loginName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::getuid());
}

// Reads the first 19 characters as a UTC time, converts with timegm and shows it in local time as
// "dd/mm/yyyy HH:MM"; text that does not parse is returned unchanged.
std::string localTimeText(const std::string& utc) {
    std::tm tm{};
    if (utc.size() < 19 || std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon,
                                       &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return utc;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t t = ::timegm(&tm);
    std::tm local{};
    ::localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M", &local);
    return buf;
}

// withId is false for the manifest written to disk; "consolidado" restates whether "empresa" is
// null, and "conferencia" is the file's name or null, the form parseManifest reads back.
std::string manifestJson(const Manifest& m, bool withId, int indent) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    const std::string in = "\n" + pad + "  ";
    std::string out = "{";
    if (withId) out += in + "\"id\": " + jsonString(m.id) + ",";
    out += in + "\"exercicio\": " + std::to_string(m.year) + ",";
    out += in + "\"bimestre\": " + std::to_string(m.bimester) + ",";
    out += in + "\"empresa\": " + (m.entity ? std::to_string(*m.entity) : std::string("null")) + ",";
    out += in + "\"consolidado\": " + (m.entity ? "false" : "true") + ",";
    out += in + "\"codigo_municipio\": " + jsonString(m.municipalityCode) + ",";
    out += in + "\"versao\": " + jsonString(m.version) + ",";
    out += in + "\"pasta_saida\": " + jsonString(m.folder) + ",";
    out += in + "\"usuario\": " + jsonString(m.user) + ",";
    out += in + "\"inicio\": " + jsonString(m.started) + ",";
    out += in + "\"fim\": " + jsonString(m.finished) + ",";
    out += in + "\"versao_programa\": " + jsonString(m.programVersion) + ",";
    out += in + "\"tipos_pedidos\": [";
    for (std::size_t i = 0; i < m.kindsAsked.size(); ++i)
        out += (i ? ", " : "") + jsonString(m.kindsAsked[i]);
    out += "],";
    out += in + "\"arquivos\": [";
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        const KeptFile& f = m.files[i];
        out += (i ? "," : "") + in + "  {\"tipo\": " + jsonString(f.kind) +
               ", \"nome\": " + jsonString(f.name) + ", \"tamanho\": " + std::to_string(f.size) +
               ", \"sha256\": " + jsonString(f.sha256) + "}";
    }
    // No files closes the list on the same line as "[".
    out += (m.files.empty() ? "]," : in + "],");
    out += in + "\"totais\": " + totalsJson(m.totals, pad + "  ") + ",";
    out += in + "\"conferencia\": " + (m.conference ? jsonString(kConferenceName) : std::string("null"));
    out += "\n" + pad + "}";
    return out;
}

// The bimester is the input's zero-based position plus one; a blank entity means the consolidated
// run; asking for the expense also asks for the expense by subfunction.
RunToKeep runToKeep(const GenerationRun& run, const GenerationInput& input, const std::string& user,
                    const std::string& started, const std::string& finished, const Conference* conference) {
    const GenerationInput in = typedFieldsTrimmed(input);
    RunToKeep k;
    k.year = static_cast<int>(toInteger(run.ano()));
    k.bimester = in.bimesterPosition + 1;
    if (!trimBlanks(in.entity).empty()) k.entity = toInteger(in.entity);
    k.municipalityCode = in.municipalityCode;
    k.version = in.version;
    k.user = user;
    k.started = started;
    k.finished = finished;
    if (in.revenue) k.kindsAsked.emplace_back(msg::kKindRevenue);
    if (in.expense) {
        k.kindsAsked.emplace_back(msg::kKindExpense);
        k.kindsAsked.emplace_back(msg::kKindSubFunction);
    }
    // The bytes kept with the paths let readRunFiles use what the run itself wrote.
    k.files = run.filesWritten();
    k.bytes = run.bytesWritten();
    if (conference) k.conferenceJson = conferenceJson(*conference);
    return k;
}

// Describes the files now in an entry's output folder: the set's fields and folder stay, the run's
// own fields go, the id stays empty so the comparisons name it as the folder's current files, and
// only kinds found in files are listed, with size, hash and totals computed from those bytes.
Manifest manifestOfFiles(const Manifest& entry, const FileSet& files) {
    Manifest m = entry;
    m.id.clear();
    m.user.clear();
    m.started.clear();
    m.finished.clear();
    m.conference = false;
    m.files.clear();
    m.totals.clear();
    for (const KeptFile& f : entry.files) {
        const auto bytes = files.bytes.find(f.kind);
        if (bytes == files.bytes.end()) continue;
        m.files.push_back(
            {f.kind, f.name, static_cast<long long>(bytes->second.size()), sha256Hex(bytes->second)});
        for (KindTotals& t : fileTotals(f.kind, bytes->second, m.year, m.bimester))
            m.totals.push_back(std::move(t));
    }
    return m;
}

// Fills the manifest from the run, then one file at a time; the first file that cannot be read,
// has no known kind or has an unsafe name stops it with the reason and returns false.
bool readRunFiles(const RunToKeep& run, RunFiles& read, std::string& reason) {
    Manifest& m = read.manifest;
    m.year = run.year;
    m.bimester = run.bimester;
    m.entity = run.entity;
    m.municipalityCode = run.municipalityCode;
    m.version = run.version;
    m.user = run.user;
    m.started = run.started;
    m.finished = run.finished;
    m.programVersion = SIOPS_VERSION_TEXT;
    m.kindsAsked = run.kindsAsked;
    m.conference = run.conferenceJson.has_value();
    read.files.kindsAsked = run.kindsAsked;
    for (const std::string& path : run.files) {
        const fs::path p(path);
        // The output folder is the first file's folder, with a trailing '/'.
        if (m.folder.empty()) m.folder = p.parent_path().string() + "/";
        // What the run wrote, never what the folder holds by now (another machine's run, say).
        std::optional<std::string> bytes;
        if (const auto written = run.bytes.find(path); written != run.bytes.end()) {
            bytes = written->second;
        } else {
            try {
                bytes = readRegularFile(path);
            } catch (const std::exception&) {
            }
        }
        const std::string name = p.filename().string();
        const std::string kind = kindOfFileName(name);
        if (!bytes || kind.empty() || !safeFileName(name)) {
            reason = msg::kHistoryCannotReadFile + path;
            return false;
        }
        m.files.push_back({kind, name, static_cast<long long>(bytes->size()), sha256Hex(*bytes)});
        for (KindTotals& t : fileTotals(kind, *bytes, run.year, run.bimester))
            m.totals.push_back(std::move(t));
        read.files.bytes[kind] = std::move(*bytes);
    }
    return true;
}

// The manifest and the files are handed back even when the run cannot be kept, with the reason set
// and kept left empty, so the caller can still compare them.
KeepResult keepRun(const std::string& root, const RunToKeep& run) {
    KeepResult result;
    RunFiles read;
    const bool whole = readRunFiles(run, read, result.notKeptReason);
    result.manifest = std::move(read.manifest);
    result.files = std::move(read.files);
    if (!whole) return result;
    Manifest& m = result.manifest;

    // The name: what it is, when it ended, and a short hash that tells two entries of one second apart.
    std::random_device random;
    // The seed mixes the manifest, host, process and two random numbers, so two runs ending in the
    // same second still get different ids.
    const std::string seed = manifestJson(m, false) + hostName() + std::to_string(::getpid()) +
                             std::to_string(random()) + std::to_string(random());
    // An id looks like "<year>-B3-E12-<compact end time>-<8 hex digits>", the form entryOfSet
    // reads back.
    m.id = std::to_string(m.year) + "-B" + std::to_string(m.bimester) + "-" + entityPart(m.entity) + "-" +
           compactTime(m.finished) + "-" + sha256Hex(seed).substr(0, 8);

    // Hidden by its leading dot from listEntries, and named so that removeStaleTemporaries on this
    // host can tell whether its writer still runs.
    const std::string temporary =
        root + kTemporaryPrefix + hostName() + "-" + std::to_string(::getpid()) + "-" + m.id;
    // Every failure removes the temporary folder and returns the result with the reason and
    // without kept.
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        result.notKeptReason = reason;
        return result;
    };
    try {
        // The history and each entry are the office's: open to the data root's group as the data
        // root is, whoever ran first and whatever their umask.
        std::string bare = root;
        while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
        const std::string dataRoot = fs::path(bare).parent_path().string();
        const SharedFolder folder = makeSharedFolder(bare, dataRoot);
        if (folder.other) return fail(msg::historyFolderOfAnotherUser(bare, folder.owner, folder.command));
        if (folder.error != 0)
            return fail(msg::kHistoryCannotCreateFolder + root + ": " + writeFailureReason(folder.error));
        // Stale temporaries are cleared only after the history folder is known to exist and be
        // writable.
        removeStaleTemporaries(root);
        if (const SharedFolder entry = makeSharedFolder(temporary, dataRoot, true); entry.error != 0)
            return fail(msg::kHistoryCannotCreateFolder + root + ": " + writeFailureReason(entry.error));
        const std::string inside = temporary + "/";
        // Each file is written from the bytes the manifest was built from, so the hashes match
        // what is stored.
        for (const KeptFile& f : m.files) writeFileAtomically(inside + f.name, result.files.bytes.at(f.kind));
        if (run.conferenceJson) writeFileAtomically(inside + kConferenceName, *run.conferenceJson);
        std::string manifest = manifestJson(m, false);
        manifest += "\n";
        // The manifest is written after the files it describes.
        writeFileAtomically(inside + kManifestName, manifest);
        const std::string final = root + m.id;
        // The rename makes the whole entry appear in one step under its final name, so a listing
        // never sees a partial entry.
        if (::rename(temporary.c_str(), final.c_str()) != 0)
            return fail(msg::kHistoryCannotCreateFolder + final + ": " + writeFailureReason(errno));
        try {
            // A failed sync removes the entry and rethrows, so the outer handler reports it like
            // any other failure.
            syncFolderOf(final);
        } catch (const AppError&) {
            // An entry that may not survive a power cut is not kept: it goes with the failure.
            std::error_code ignored;
            fs::remove_all(final, ignored);
            throw;
        }
    } catch (const AppError& e) {
        return fail(e.text());
    } catch (const std::exception& e) {
        return fail(exceptionReason(e));
    }
    // kept is set only here, after the entry is in place and synced.
    result.kept = m;
    return result;
}

// Gives nothing both when the folder does not exist yet and when it is a readable folder;
// otherwise the message says what is wrong.
std::optional<std::string> historyFolderProblem(const std::string& root) {
    std::string bare = root;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st {};
    // lstat is used so that a symbolic link is seen as such before it is followed.
    if (::lstat(bare.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;  // no run kept yet
        return msg::historyFolderUnreadable(bare, readFailureReason(errno));
    }
    // A link whose target exists has st refilled by stat with the target's type, so the folder
    // check below judges the target.
    if (S_ISLNK(st.st_mode) && ::stat(bare.c_str(), &st) != 0) {
        std::error_code ec;
        const std::string target = fs::read_symlink(bare, ec).string();
        return msg::historyFolderDanglingLink(bare, target);
    }
    if (!S_ISDIR(st.st_mode)) return msg::historyFolderNotAFolder(bare);
    std::error_code ec;
    fs::directory_iterator it(bare, ec);
    if (ec) return msg::historyFolderUnreadable(bare, readFailureReason(ec.value()));
    return std::nullopt;
}

// An error while iterating ends the listing with the entries read so far.
std::vector<Entry> listEntries(const std::string& root) {
    std::vector<Entry> entries;
    VerifiedFiles verified(root);
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Dot names skipped here include the temporaries of keepRun.
        if (name.empty() || name[0] == '.') continue;  // an entry being written, or hidden
        try {
            entries.push_back(readEntry(it->path(), verified));
        } catch (const std::exception& error) {
            // An entry whose reading throws is listed as damaged, so one bad entry never stops the
            // listing.
            entries.push_back(Entry{name, std::nullopt, msg::damagedManifest(exceptionReason(error))});
        }
    }
    // Must come before the cache is destroyed, which is when it is saved.
    verified.keepUnchanged();
    // Newest first by the time each run ended; entries without a manifest after them, by name.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // End times are fixed-width UTC strings, so comparing them as text orders them in time; an
        // entry without a manifest has an empty time and sorts last.
        const std::string ta = a.manifest ? a.manifest->finished : std::string();
        const std::string tb = b.manifest ? b.manifest->finished : std::string();
        if (ta != tb) return ta > tb;
        return a.id > b.id;
    });
    return entries;
}

// Reads and hashes every file again rather than trusting the cache, because these bytes are what
// gets compared or restored; the first bad file sets damage and gives nothing.
std::optional<FileSet> readEntryFiles(const std::string& root, const Manifest& m, std::string& damage) {
    FileSet set;
    set.kindsAsked = m.kindsAsked;
    for (const KeptFile& f : m.files) {
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFile(root + m.id + "/" + f.name);
        } catch (const std::exception&) {
        }
        if (!bytes) {
            damage = msg::damagedMissingFile(f.name);
            return std::nullopt;
        }
        if (static_cast<long long>(bytes->size()) != f.size) {
            damage = msg::damagedFileSize(f.name);
            return std::nullopt;
        }
        if (sha256Hex(*bytes) != f.sha256) {
            damage = msg::damagedFileHash(f.name);
            return std::nullopt;
        }
        set.bytes[f.kind] = std::move(*bytes);
    }
    return set;
}

// Files that are missing or unreadable are left out of the set without any error.
FileSet readCurrentFiles(const Manifest& m) {
    FileSet set;
    set.kindsAsked = m.kindsAsked;
    for (const KeptFile& f : m.files) {
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFile(m.folder + f.name);
        } catch (const std::exception&) {
        }
        if (bytes) set.bytes[f.kind] = std::move(*bytes);
    }
    return set;
}

// Two runs are of one set when municipality, year, bimester and entity all match; consolidated
// matches only consolidated.
bool sameSet(const Manifest& a, const Manifest& b) {
    return a.municipalityCode == b.municipalityCode && a.year == b.year && a.bimester == b.bimester &&
           a.entity == b.entity;
}

// Expects entries sorted newest first, as listEntries gives them, so the first usable entry of the
// same set that ended strictly before the current run is the one just before it.
std::optional<Manifest> previousRun(const std::vector<Entry>& entries, const Manifest& current) {
    for (const Entry& e : entries) {
        if (!e.usable() || e.id == current.id || !sameSet(*e.manifest, current)) continue;
        if (e.manifest->finished >= current.finished) continue;
        return e.manifest;
    }
    return std::nullopt;
}

// The year is not compared here, and an empty municipality code in the set matches any
// municipality.
bool entryOfSet(const Entry& entry, const RunSet& set) {
    if (entry.manifest) {
        const Manifest& m = *entry.manifest;
        return m.bimester == set.bimester && m.entity == set.entity &&
               (set.municipalityCode.empty() || m.municipalityCode == set.municipalityCode);
    }
    // "<year>-B<bimester>-<CONS|E<entity>>-...", as keepRun names an entry.
    const std::string part = "-B" + std::to_string(set.bimester) + "-" + entityPart(set.entity) + "-";
    // For a damaged entry the id is matched after its first '-': "<year>-B3-CONS-..." belongs to
    // the set of bimester 3, consolidated.
    const std::size_t dash = entry.id.find('-');
    return dash != std::string::npos && entry.id.compare(dash, part.size(), part) == 0;
}

std::vector<std::string> filesInTheWay(const Manifest& manifest, const std::string& folder) {
    const std::string meant = outputFolderAsMeant(folder);
    std::vector<std::string> there;
    for (const KeptFile& f : manifest.files) {
        std::error_code ec;
        // A name that cannot be looked at counts as taken: nothing is written over what is not seen.
        if (fs::symlink_status(meant + f.name, ec).type() != fs::file_type::not_found)
            there.push_back(meant + f.name);
    }
    return there;
}

// Steps in order: the entry's files verified again, the output folder checked, existing names
// checked unless replace, every file written and prepared, then all put in place and the folder
// synced.
RestoreResult restoreEntry(const std::string& root, const Manifest& manifest, const std::string& folder,
                           bool replace) {
    RestoreResult result;
    std::string damage;
    const std::optional<FileSet> files = readEntryFiles(root, manifest, damage);
    if (!files) {
        result.outcome = RestoreResult::Outcome::Damaged;
        result.reason = damage;
        return result;
    }
    const std::string meant = outputFolderAsMeant(folder);
    if (const auto refusal = outputFolderRefusal(meant)) {
        result.outcome = RestoreResult::Outcome::FolderRefused;
        result.reason = refusal->message;
        return result;
    }
    // Every name is checked before the first file is written: a refusal writes nothing.
    if (!replace) {
        if (const std::vector<std::string> there = filesInTheWay(manifest, meant); !there.empty()) {
            result.outcome = RestoreResult::Outcome::WouldReplace;
            result.reason = there.front();
            return result;
        }
    }
    // The files are put in place together, after each was written whole: a failure (a full disk, a
    // folder that cannot be written) leaves the folder as it was.
    std::vector<std::unique_ptr<SafeFile>> prepared;
    // Errors from writing or preparing are not caught here and reach the caller before any file is
    // put in place.
    for (const KeptFile& f : manifest.files) {
        prepared.push_back(std::make_unique<SafeFile>(meant + f.name));
        prepared.back()->write(files->bytes.at(f.kind));
        prepared.back()->prepare();
    }
    for (const auto& file : prepared) {
        file->putInPlace();
        // restored lists the paths in the manifest's order.
        result.restored.push_back(file->path());
    }
    // All files share one folder, so syncing the last one's folder covers every file.
    if (!prepared.empty()) syncFolderOf(prepared.back()->path());
    return result;
}

}  // namespace siops::history

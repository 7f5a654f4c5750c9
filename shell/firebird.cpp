/*
 * Wraps the Firebird client's object interface for the rest of the program. It picks the client
 * library, checks a database location, then attaches to or creates the database. It runs
 * statements inside transactions, with named parameters turned into positional ones, and reads
 * each result fully into a ResultSet. Text travels to and from the engine as WIN1252 and is
 * converted to and from UTF-8 at each crossing. Every group of client calls runs inside guarded,
 * which adds its duration to a process-wide counter and turns the client's FbException into a
 * Database AppError carrying a DbFailure read from the status codes; when that failure means the
 * attachment is gone, the owning Connection is closed. A Connection must be open before a
 * Transaction is started on it, and statements take that Transaction.
 */
#include "shell/firebird.h"

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <ibase.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "shell/encoding.h"
#include "shell/environment_settings.h"
#include "shell/errors.h"
#include "shell/firebird_environment.h"
#include "shell/messages.h"
#include "shell/system_error_text.h"

namespace siops::fb {

using namespace Firebird;

namespace {

// The client library: the one linked into the program, or another one named by the configuration
// (a Windows library name such as gds32.DLL or fbclient.dll stands for the linked one here).
IMaster* masterFor(const std::string& clientLibrary) {
    // Runs on every call, before the mode check and the library choice, including calls that are
    // then answered from the cache below.
    prepareClient();
    // No database is opened with a mode setting that is none of the engine's.
    if (const FirebirdModeSetting mode = firebirdModeSetting(); mode.refusal) throw otherError(*mode.refusal);
    // Upper-cased so that any spelling of the suffix matches: "fbclient.dll" becomes
    // "FBCLIENT.DLL", longer than 4, ending in ".DLL", so the linked client is used.
    const std::string upper = upperAscii(clientLibrary);
    // A name that is exactly ".DLL" (size 4) fails the size test and goes on to dlopen like any
    // other name.
    if (clientLibrary.empty() || (upper.size() > 4 && upper.substr(upper.size() - 4) == ".DLL"))
        return fb_get_master_interface();
    // Shared by all threads; the lock is held across dlopen, so one thread at a time looks up and
    // loads a given library name.
    static std::mutex mutex;
    static std::map<std::string, IMaster*> loaded;
    std::lock_guard lock(mutex);
    // A library once loaded is never unloaded here, so its cached master stays usable for the rest
    // of the process.
    if (auto it = loaded.find(clientLibrary); it != loaded.end()) return it->second;
    void* lib = dlopen(clientLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A library that does not load and a library without the entry point both leave get null and
    // give the same message.
    auto* get = lib ? reinterpret_cast<IMaster* (*)()>(dlsym(lib, "fb_get_master_interface")) : nullptr;
    if (!get) throw otherError(msg::clientLibraryNotLoaded(clientLibrary));
    // Only a successful load is cached; a failure throws before this line, so the next call tries
    // the library again.
    return loaded[clientLibrary] = get();
}

// The engine's message lines of a failed call, joined by line feeds.
std::string statusText(const IStatus* status) {
    // fb_interpret moves vector past each message it formats; every call yields one line of at
    // most 1024 bytes, until it returns zero.
    std::string text;
    const ISC_STATUS* vector = status->getErrors();
    char line[1024];
    while (fb_interpret(line, sizeof line, &vector)) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    // Text that is not valid UTF-8 is taken as Windows-1252 and converted, so the result is UTF-8
    // in either case.
    return isValidUtf8(text) ? text : win1252ToUtf8(text);
}

// Same rule for one argument; the length is passed in because counted-string arguments do not end
// in a null byte.
std::string argumentText(const char* text, std::size_t length) {
    const std::string s(text, length);
    return isValidUtf8(s) ? s : win1252ToUtf8(s);
}

// The engine's error codes of a status vector, in order, each with its arguments.
std::vector<StatusCode> statusCodes(const IStatus* status) {
    // Each entry starts with a tag: a code takes tag and number (2 slots), a counted string tag,
    // length and pointer (3), a plain string tag and pointer (2), an OS error tag and number (2);
    // unknown tags are stepped over as 2. Arguments and OS errors attach to the last code seen and
    // are dropped before the first one. Example: {gds, A, string "x", unix, n, end} gives one
    // entry, code A with argument "x" and osError n.
    std::vector<StatusCode> codes;
    const ISC_STATUS* v = status->getErrors();
    // The loop also stops after ISC_STATUS_LENGTH * 4 slots, so a vector without an end tag is not
    // walked without bound.
    for (int i = 0; v && v[i] != isc_arg_end && i < ISC_STATUS_LENGTH * 4;) {
        switch (v[i]) {
            case isc_arg_gds:
                codes.push_back({static_cast<long>(v[i + 1]), {}, 0});
                i += 2;
                break;
            case isc_arg_cstring:
                if (!codes.empty())
                    codes.back().arguments.push_back(argumentText(reinterpret_cast<const char*>(v[i + 2]),
                                                                  static_cast<std::size_t>(v[i + 1])));
                i += 3;
                break;
            case isc_arg_string:
            case isc_arg_interpreted:
                if (!codes.empty() && v[i + 1]) {
                    const char* text = reinterpret_cast<const char*>(v[i + 1]);
                    codes.back().arguments.push_back(argumentText(text, std::strlen(text)));
                }
                i += 2;
                break;
            case isc_arg_unix:
                if (!codes.empty()) codes.back().osError = static_cast<int>(v[i + 1]);
                i += 2;
                break;
            default:
                i += 2;
                break;
        }
    }
    return codes;
}

// Whether a failed attach lies in the engine's lock folder rather than in the database: the folder
// refused as such, or a file or folder that the status names lying in it (its initialisation file,
// a lock table). The system's error number, when the status has one, is put in error.
bool failsInLockFolder(const IStatus* status, const std::string& folder, int& error) {
    // Prefix match on a path boundary: folder "/tmp/fb" matches "/tmp/fb" and "/tmp/fb/lock" but
    // not "/tmp/fbx".
    const auto inFolder = [&](const char* text, std::size_t length) {
        const std::string_view t(text, length);
        return t.size() >= folder.size() && t.substr(0, folder.size()) == folder &&
               (t.size() == folder.size() || t[folder.size()] == '/');
    };
    // Found by the engine's lock-folder code or by any text argument lying in the folder; the scan
    // goes on to the end so a later OS error is still read.
    bool found = false;
    const ISC_STATUS* v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < ISC_STATUS_LENGTH * 4;) {
        switch (v[i]) {
            case isc_arg_gds:
                if (v[i + 1] == isc_lock_dir_access) found = true;
                i += 2;
                break;
            case isc_arg_string:
            case isc_arg_interpreted: {
                const char* text = reinterpret_cast<const char*>(v[i + 1]);
                if (text && inFolder(text, std::strlen(text))) found = true;
                i += 2;
                break;
            }
            case isc_arg_cstring:
                if (v[i + 2] &&
                    inFolder(reinterpret_cast<const char*>(v[i + 2]), static_cast<std::size_t>(v[i + 1])))
                    found = true;
                i += 3;
                break;
            case isc_arg_unix:
                // Each OS-error entry overwrites error, so the last one in the vector is the one
                // reported.
                error = static_cast<int>(v[i + 1]);
                i += 2;
                break;
            default:
                i += 2;
        }
    }
    return found;
}

// A status object for one group of calls; converts the client's exception into ours.
class Status {
public:
    // Taking the address of a Status yields the throwing wrapper that the interface calls accept,
    // so every failing call made with &st throws FbException; the status object is disposed when
    // the Status leaves scope.
    explicit Status(IMaster* master) : wrapper_(master->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    ThrowStatusWrapper wrapper_;
};

// Process-wide total of time spent in database calls, in nanoseconds; atomic because every thread
// adds to it.
std::atomic<long long> nanosecondsInDatabase{0};
// Per thread: leaveOutOfDatabaseTime clears it only for the calling thread, and only DatabaseTimer
// reads it.
thread_local bool countsDatabaseTime = true;

// Steady clock, so a change of the wall clock does not distort durations.
long long steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Adds the time of one group of calls to the process's total.
class DatabaseTimer {
public:
    DatabaseTimer() : start_(steadyNanoseconds()) {}
    ~DatabaseTimer() {
        // Added when the timer leaves scope, so a group of calls that throws is counted too.
        if (countsDatabaseTime) nanosecondsInDatabase += steadyNanoseconds() - start_;
    }
    DatabaseTimer(const DatabaseTimer&) = delete;
    DatabaseTimer& operator=(const DatabaseTimer&) = delete;

private:
    long long start_;
};

// Runs one group of calls of the client; a failure becomes a Database AppError with its class. When
// the class says the attachment is gone, the connection it belongs to (when given) drops it.
template <typename F>
auto guarded(Connection* owner, F&& f) -> decltype(f()) {
    // Declared outside the try so its destructor runs both on return and while the converted error
    // propagates.
    DatabaseTimer timer;
    try {
        return f();
    } catch (const FbException& e) {
        // The class comes from the numeric codes and their arguments, never from the message
        // texts.
        Classified c = classifyStatus(statusCodes(e.getStatus()));
        if (c.failure == DbFailure::EngineFiles) {
            // The engine looks for its own files under FIREBIRD: a folder that is not there is named.
            const char* root = std::getenv("FIREBIRD");
            std::error_code ec;
            // Named only when FIREBIRD is set, not empty and not a directory; the error_code
            // overload keeps a failing check from throwing here.
            if (root && *root && !std::filesystem::is_directory(root, ec)) c.subject = root;
        }
        // Only FbException is converted; an AppError thrown inside f passes through guarded
        // unchanged.
        AppError error = databaseError(statusText(e.getStatus()), c.failure, c.subject);
        // Closed before the throw, so the next open attaches afresh; close never throws.
        if (owner && error.connectionBroken()) owner->close();
        throw error;
    }
}

// Without a connection, a broken attachment is only reported, nothing is closed.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    return guarded(nullptr, std::forward<F>(f));
}

template <typename T>
struct Releaser {
    // Interface objects are reference-counted and released; a null pointer is skipped.
    void operator()(T* p) const {
        if (p) p->release();
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser<T>>;

struct Disposer {
    // XPB builders are disposed rather than released.
    void operator()(IXpbBuilder* p) const {
        if (p) p->dispose();
    }
};
using Xpb = std::unique_ptr<IXpbBuilder, Disposer>;

// Empty user, password and role are left out of the block. The character set WIN1252 asked for
// here is why parameters are converted from UTF-8 and results back to it.
Xpb connectionBlock(IMaster* master, Status& st, const ConnectParams& p) {
    Xpb dpb(master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    if (!p.user.empty()) dpb->insertString(&st, isc_dpb_user_name, p.user.c_str());
    if (!p.password.empty()) dpb->insertString(&st, isc_dpb_password, p.password.c_str());
    if (!p.role.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.c_str());
    // The file name and the strings above are UTF-8, whatever the process's locale says.
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
    return dpb;
}

// 5 gives "05", 12 gives "12".
std::string twoDigits(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string dateText(IUtil* util, ISC_DATE date) {
    unsigned y, m, d;
    util->decodeDate(date, &y, &m, &d);
    // Day, month, year: day 5, month 3, year 987 gives "05/03/987"; the year is not padded.
    return twoDigits(d) + "/" + twoDigits(m) + "/" + std::to_string(y);
}

std::string timeText(IUtil* util, ISC_TIME time) {
    unsigned h, mi, s, f;
    util->decodeTime(time, &h, &mi, &s, &f);
    // Fractions of a second are dropped.
    return twoDigits(h) + ":" + twoDigits(mi) + ":" + twoDigits(s);
}

// Input message built from the values: the engine converts them to the parameters' own types.
struct InputMessage {
    Ref<IMessageMetadata> metadata;
    // Laid out by metadata's offsets; the two are built together and used together.
    std::vector<unsigned char> buffer;
};

// Two passes: the first reshapes each parameter's type from the value given, the second writes the
// values at the offsets of the metadata built from it.
InputMessage buildInput(IMaster* master, Status& st, IStatement* stmt, const std::vector<Param>& values) {
    InputMessage msg;
    Ref<IMessageMetadata> described(stmt->getInputMetadata(&st));
    const unsigned count = described->getCount(&st);
    // Thrown directly as a Database AppError with no failure class, worded like an engine message.
    if (count != values.size())
        throw databaseError("Dynamic SQL Error\nparameter count mismatch: " + std::to_string(count) +
                            " expected, " + std::to_string(values.size()) + " given");
    Ref<IMetadataBuilder> builder(described->getBuilder(&st));
    std::vector<std::string> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const Param& v = values[i];
        // The low bit marks a nullable type; it is masked off to compare, and every type set below
        // adds 1 so each parameter may be null.
        const unsigned original = described->getType(&st, i) & ~1u;
        const bool originalIsText = original == SQL_TEXT || original == SQL_VARYING;
        if (std::holds_alternative<std::int64_t>(v)) {
            builder->setType(&st, i, SQL_INT64 + 1);
            builder->setLength(&st, i, sizeof(ISC_INT64));
            builder->setScale(&st, i, 0);
        } else if (std::holds_alternative<double>(v)) {
            builder->setType(&st, i, SQL_DOUBLE + 1);
            builder->setLength(&st, i, sizeof(double));
            builder->setScale(&st, i, 0);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // Kept so that the length set in this pass matches the bytes copied in the second.
            texts[i] = utf8ToWin1252(*s);
            builder->setType(&st, i, SQL_VARYING + 1);
            // An empty string still gets a declared length of 1; the actual length written below
            // is 0.
            builder->setLength(&st, i, std::max<unsigned>(1, texts[i].size()));
            // A text parameter keeps its own character set; any other gets character set 0.
            if (!originalIsText) builder->setCharSet(&st, i, 0);
        } else if (std::holds_alternative<Date>(v)) {
            builder->setType(&st, i, SQL_TYPE_DATE + 1);
            builder->setLength(&st, i, sizeof(ISC_DATE));
        }
    }
    msg.metadata.reset(builder->getMetadata(&st));
    msg.buffer.assign(msg.metadata->getMessageLength(&st), 0);
    IUtil* util = master->getUtilInterface();
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* data = msg.buffer.data() + msg.metadata->getOffset(&st, i);
        auto* null = reinterpret_cast<short*>(msg.buffer.data() + msg.metadata->getNullOffset(&st, i));
        *null = 0;
        const Param& v = values[i];
        if (std::holds_alternative<std::monostate>(v)) {
            *null = -1;
        } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
            const ISC_INT64 x = *n;
            std::memcpy(data, &x, sizeof x);
        } else if (const auto* d = std::get_if<double>(&v)) {
            std::memcpy(data, d, sizeof *d);
        } else if (std::holds_alternative<std::string>(v)) {
            // A varying value is a 2-byte length followed by the bytes.
            const auto len = static_cast<unsigned short>(texts[i].size());
            std::memcpy(data, &len, sizeof len);
            std::copy_n(texts[i].data(), len, data + sizeof len);
        } else if (const auto* date = std::get_if<Date>(&v)) {
            // Encoded by the client from the year, month and day fields.
            const ISC_DATE x = util->encodeDate(date->year, date->month, date->day);
            std::memcpy(data, &x, sizeof x);
        }
    }
    return msg;
}

// Output message with every number widened to a 64-bit integer or a double.
Ref<IMessageMetadata> buildOutput(Status& st, IStatement* stmt, std::vector<Column>& columns) {
    Ref<IMessageMetadata> described(stmt->getOutputMetadata(&st));
    const unsigned count = described->getCount(&st);
    Ref<IMetadataBuilder> builder(described->getBuilder(&st));
    columns.clear();
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        const char* alias = described->getAlias(&st, i);
        // The alias when there is one, otherwise the field name, converted from WIN1252.
        c.name = win1252ToUtf8(alias && *alias ? alias : described->getField(&st, i));
        const unsigned type = described->getType(&st, i) & ~1u;
        const int scale = described->getScale(&st, i);
        switch (type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                if (scale == 0) {
                    builder->setType(&st, i, SQL_INT64 + 1);
                    builder->setLength(&st, i, sizeof(ISC_INT64));
                    c.type = FieldType::Integer;
                } else {
                    builder->setType(&st, i, SQL_DOUBLE + 1);
                    builder->setLength(&st, i, sizeof(double));
                    builder->setScale(&st, i, 0);
                    c.type = FieldType::Float;
                }
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                builder->setType(&st, i, SQL_DOUBLE + 1);
                builder->setLength(&st, i, sizeof(double));
                c.type = FieldType::Float;
                break;
            case SQL_BOOLEAN:
                c.type = FieldType::Integer;
                builder->setType(&st, i, type + 1);
                break;
            case SQL_TEXT:
            case SQL_VARYING:
                // Only text columns get a width, the declared length in bytes.
                c.width = static_cast<int>(described->getLength(&st, i));
                builder->setType(&st, i, type + 1);
                break;
            default:
                // The type is kept; readValue turns dates, times and timestamps into text, text
                // blobs into strings, and anything else into null.
                builder->setType(&st, i, type + 1);  // dates, times, blobs, NULL: read as text
                break;
        }
        columns.push_back(std::move(c));
    }
    return Ref<IMessageMetadata>(builder->getMetadata(&st));
}

// Reads segments of up to 8192 bytes until the blob reports no more data; a partial segment is
// appended like a full one.
std::string readTextBlob(Status& st, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    Ref<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
    std::string out;
    char chunk[8192];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (rc == IStatus::RESULT_NO_DATA) break;
        out.append(chunk, got);
    }
    blob->close(&st);
    // close() already released the blob, so ownership is dropped without Releaser calling release
    // again.
    static_cast<void>(blob.release());  // close() released it
    return win1252ToUtf8(out);
}

Value readValue(IMaster* master, Status& st, IAttachment* att, ITransaction* tra, IMessageMetadata* meta,
                const unsigned char* buffer, unsigned i) {
    // A non-zero null indicator gives monostate whatever the data bytes hold.
    if (*reinterpret_cast<const short*>(buffer + meta->getNullOffset(&st, i))) return std::monostate{};
    const unsigned char* data = buffer + meta->getOffset(&st, i);
    IUtil* util = master->getUtilInterface();
    // The type read is the widened one set by buildOutput, so integers of all widths arrive as
    // SQL_INT64.
    switch (meta->getType(&st, i) & ~1u) {
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, data, sizeof x);
            return std::int64_t{x};
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, data, sizeof x);
            return x;
        }
        case SQL_BOOLEAN:
            return std::int64_t{*data ? 1 : 0};
        case SQL_TEXT:
            // Fixed-length text is read at its full declared length, trailing padding included.
            return win1252ToUtf8(
                std::string_view(reinterpret_cast<const char*>(data), meta->getLength(&st, i)));
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, data, sizeof len);
            return win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data + sizeof len), len));
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, data, sizeof x);
            return dateText(util, x);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, data, sizeof x);
            return timeText(util, x);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, data, sizeof x);
            return dateText(util, x.timestamp_date) + " " + timeText(util, x.timestamp_time);
        }
        case SQL_BLOB: {
            // Only sub-type 1 is read; any other sub-type gives null.
            if (meta->getSubType(&st, i) != 1) return std::monostate{};  // binary data is not read
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            return readTextBlob(st, att, tra, id);
        }
        default:
            return std::monostate{};
    }
}

// An empty name marks a '?' and takes the next parameter by position from the start of params,
// whatever its name; a named marker is looked up case-insensitively, and with duplicate names the
// last one wins. The same name used twice in the text takes the same value twice.
std::vector<Param> orderParams(const std::vector<std::string>& names, const std::vector<NamedParam>& params) {
    std::vector<Param> values;
    size_t positional = 0;
    for (const auto& name : names) {
        if (name.empty()) {
            if (positional >= params.size()) throw databaseError("Dynamic SQL Error\nmissing parameter");
            values.push_back(params[positional++].value);
            continue;
        }
        const NamedParam* found = nullptr;
        for (const auto& p : params)
            if (equalsNoCase(p.name, name)) found = &p;
        if (!found) throw databaseError("Dynamic SQL Error\nparameter not given: " + name);
        values.push_back(found->value);
    }
    return values;
}

}  // namespace

// Walks the codes in order and returns at the first one that settles the class. Network and I/O
// errors only record their server or file and go on, so a later, more precise code can use them:
// [network_error("srv"), net_connect_err] gives ServerUnreachable with subject "srv". With no
// settling code, a network error gives Network, then a failed read gives Damaged, else None.
Classified classifyStatus(const std::vector<StatusCode>& status) {
    bool network = false;
    std::string host;      // the server of a network error
    std::string file;      // the file of an I/O error
    std::string readFile;  // an I/O error while reading this file, told apart by the codes after it
    const auto firstArgument = [](const StatusCode& s, std::size_t n = 0) {
        return s.arguments.size() > n ? s.arguments[n] : std::string();
    };
    for (std::size_t i = 0; i < status.size(); ++i) {
        const StatusCode& s = status[i];
        switch (s.code) {
            case isc_network_error:
                network = true;
                host = firstArgument(s);
                break;
            case isc_net_connect_err:
            case isc_net_connect_listen_err:
            case isc_connect_reject:
                return {DbFailure::ServerUnreachable, host};
            case isc_net_lookup_err:
                return {DbFailure::HostNotFound, host};
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_conn_lost:
            case isc_bad_db_handle:
                return {DbFailure::Network, host};
            case isc_shutdown:
            case isc_att_shutdown:
            case isc_shutinprog:
                return {DbFailure::Shutdown, {}};
            case isc_lock_conflict:
            case isc_lock_timeout:
                return {DbFailure::LockConflict, {}};
            case isc_update_conflict:
                return {DbFailure::UpdateConflict, {}};
            case isc_deadlock:
                return {DbFailure::Deadlock, {}};
            case isc_obj_in_use:
            case isc_lock_dir_access:
            case isc_already_opened:
                return {DbFailure::InUse, {}};
            case isc_io_error:
                // Arguments: the operation ("open", "read", ...) and the file.
                file = firstArgument(s, 1);
                // Only the operation "read" marks the file as possibly damaged; "open" and others
                // do not.
                if (firstArgument(s) == "read") readFile = file;
                break;
            case isc_io_open_err:
            case isc_io_access_err:
            case isc_io_create_err:
            case isc_io_read_err:
                // The OS error is the one attached to this code itself; the file comes from an
                // earlier io_error and is empty without one.
                switch (s.osError) {
                    case ENOENT:
                    case ENOTDIR:
                        return {DbFailure::NotFound, file};
                    case EACCES:
                    case EPERM:
                        return {DbFailure::NoPermission, file};
                    case EROFS:
                        return {DbFailure::ReadOnly, file};
                    case ELOOP:
                        return {DbFailure::PathLoop, file};
                    case ENAMETOOLONG:
                        return {DbFailure::PathTooLong, file};
                    default:
                        return {DbFailure::FileNotOpened, file};
                }
            case isc_bad_db_format:
            case isc_wrong_ods:
                return {DbFailure::Damaged, firstArgument(s)};
            case isc_no_priv:
                // Arguments: the access, the kind of object and its name; for the database file
                // itself the kind is "database" (read-write access refused: a read-only file).
                if (equalsNoCase(firstArgument(s, 1), "database"))
                    return {DbFailure::ReadOnly, firstArgument(s, 2)};
                break;
            case isc_read_only_database:
                return {DbFailure::ReadOnly, {}};
            case isc_login:
                return {DbFailure::Login, {}};
            case isc_dsql_procedure_err:
                // The procedure's name is the first text argument from here on.
                for (std::size_t j = i; j < status.size(); ++j)
                    if (!status[j].arguments.empty())
                        return {DbFailure::ProcedureMissing, status[j].arguments[0]};
                return {DbFailure::ProcedureMissing, {}};
            case isc_arith_except:
            case isc_numeric_out_of_range:
                return {DbFailure::OutOfRange, {}};
            case isc_charset_not_found:
                return {DbFailure::EngineFiles, {}};
            default:
                break;
        }
    }
    if (network) return {DbFailure::Network, host};
    // A file that opened but could not be read as a database (empty, cut short).
    if (!readFile.empty()) return {DbFailure::Damaged, readFile};
    return {DbFailure::None, {}};
}

// Without arguments or OS errors: subjects are empty and an open failure always gives
// FileNotOpened.
DbFailure classifyStatus(const std::vector<long>& codes) {
    std::vector<StatusCode> status;
    status.reserve(codes.size());
    for (const long code : codes) status.push_back({code, {}, 0});
    return classifyStatus(status).failure;
}

// The total in seconds, as a double.
double secondsInDatabase() { return static_cast<double>(nanosecondsInDatabase.load()) / 1e9; }

void leaveOutOfDatabaseTime() { countsDatabaseTime = false; }

DatabaseWait::DatabaseWait() : start_(steadyNanoseconds()) {}

// Added whatever countsDatabaseTime holds for the thread.
DatabaseWait::~DatabaseWait() { nanosecondsInDatabase += steadyNanoseconds() - start_; }

// Case-insensitive; the first matching column wins, -1 when none matches.
int ResultSet::column(std::string_view name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsNoCase(columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

namespace {

// A location is checked before the engine sees it. A path written the Windows way ("C:\NUVA\...")
// would be taken for a server named after the drive letter; a plain path that goes round through
// symbolic links makes the engine recurse until the process dies; a path longer than the system
// takes gets a message without the file's name; a local database that is not there, or whose folder
// this user may not enter, is said so. For a new database its folder is checked.
void checkLocation(const std::string& location, bool creating) {
    // A letter, a colon and either slash: "C:\x" and "C:/x" both match. Checked before
    // isLocalLocation, for remote-looking names too.
    if (location.size() >= 3 && std::isalpha(static_cast<unsigned char>(location[0])) && location[1] == ':' &&
        (location[2] == '\\' || location[2] == '/'))
        throw databaseError(location, DbFailure::WindowsPath, location);
    if (!isLocalLocation(location)) return;
    std::string path = location;
    // For a new database the folder is checked: "/data/new.fdb" gives "/data", "/new.fdb" gives
    // "/", and a name without a slash is not checked.
    if (creating) {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    struct stat st {};
    // Any successful stat ends the check; what the path is, file or folder, is left to the engine.
    if (::stat(path.c_str(), &st) == 0) return;
    const int error = errno;
    if (error == ELOOP)
        throw databaseError(systemErrorText(error) + ": " + location, DbFailure::PathLoop, location);
    if (error == ENAMETOOLONG)
        throw databaseError(systemErrorText(error) + ": " + location, DbFailure::PathTooLong, location);
    // For a folder only a loop or an overlong path is reported here; other errors are left to the
    // engine.
    if (creating) return;
    // A local database that is not there is said so before the engine is asked: the engine would
    // first look for the lock folder of a data root that may not exist either, and say that instead.
    if (error == ENOENT || error == ENOTDIR)
        throw databaseError(msg::databaseFileMissing(location), DbFailure::NotFound, location);
    // A folder of its path this user may not enter: the database's own fault, not the lock folder's.
    if (error == EACCES || error == EPERM)
        throw databaseError(systemErrorText(error) + ": " + location, DbFailure::NoPermission, location);
}

}  // namespace

// Closing detaches and releases the attachment; close never throws.
Connection::~Connection() { close(); }

namespace {

// Runs attach, the attachment or creation of the database at location (checked by checkLocation):
// a local one with the lock folder of its installation, and a failure in that folder said as such.
// The server of a location as it was given ("host", "host/port", "[v6 address]/port").
std::string serverOf(const std::string& location) {
    // The colon search starts at the closing bracket, so the colons of an IPv6 address are
    // skipped: "[::1]/3050:/db" gives "[::1]/3050" and "host/3050:/db" gives "host/3050". Without
    // '[' the search starts at 0; with '[' but no ']' it does too; without any colon the whole
    // location is returned.
    const std::size_t bracket = !location.empty() && location[0] == '[' ? location.find(']') : 0;
    return location.substr(0, location.find(':', bracket == std::string::npos ? 0 : bracket));
}

template <typename F>
void attachWithLockFolder(const std::string& location, F&& attach) {
    // Remote: only connection failures are renamed to the server; any other AppError is rethrown
    // as it is.
    if (!isLocalLocation(location)) {
        try {
            return guarded(std::forward<F>(attach));
        } catch (const AppError& e) {
            // The engine names the host alone: the server is named as the settings give it, its port
            // included, which may be the very thing to correct.
            const DbFailure f = e.failure();
            if (f != DbFailure::ServerUnreachable && f != DbFailure::HostNotFound && f != DbFailure::Network)
                throw;
            throw databaseError(e.text(), f, serverOf(location));
        }
    }
    // Trailing slashes are stripped for the prefix test of failsInLockFolder: "/tmp/fb/" becomes
    // "/tmp/fb", while "/" stays.
    std::string folder = useLockFolderFor(location);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The inner catch sees the client's raw exception; a failure outside the lock folder is
    // rethrown unchanged so guarded classifies it as usual.
    guarded([&] {
        try {
            attach();
        } catch (const FbException& e) {
            int error = 0;
            if (!failsInLockFolder(e.getStatus(), folder, error)) throw;
            // Without an OS error in the status the reason is given as EACCES. The AppError
            // carries no failure class and passes through guarded unchanged.
            throw databaseError(msg::lockFolderUnusable(folder, lockFolderReason(error ? error : EACCES)) +
                                msg::engineFailureDetail(statusText(e.getStatus())));
        }
    });
}

}  // namespace

// Any earlier attachment is closed first; the location is checked before the client library is
// chosen, and attachment_ is set only when the attach succeeds.
void Connection::open(const ConnectParams& params) {
    close();
    checkLocation(params.location, false);
    master_ = masterFor(params.clientLibrary);
    // Stored for the write transactions started on this connection.
    lockTimeout_ = params.lockTimeoutSeconds;
    attachWithLockFolder(params.location, [&] {
        Status st(master_);
        Xpb dpb = connectionBlock(master_, st, params);
        Ref<IProvider> provider(master_->getDispatcher());
        attachment_ = provider->attachDatabase(&st, params.location.c_str(), dpb->getBufferLength(&st),
                                               dpb->getBuffer(&st));
    });
}

void Connection::create(const ConnectParams& params) {
    close();
    checkLocation(params.location, true);
    master_ = masterFor(params.clientLibrary);
    lockTimeout_ = params.lockTimeoutSeconds;
    attachWithLockFolder(params.location, [&] {
        Status st(master_);
        Xpb dpb = connectionBlock(master_, st, params);
        // Used only when the file is created: 8192-byte pages, WIN1252 as the database's character
        // set, forced writes off.
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&st, isc_dpb_force_write, 0);
        Ref<IProvider> provider(master_->getDispatcher());
        attachment_ = provider->createDatabase(&st, params.location.c_str(), dpb->getBufferLength(&st),
                                               dpb->getBuffer(&st));
    });
}

// After a failed detach the attachment is released anyway, and the pointer is cleared in both
// cases, so a second close does nothing.
void Connection::close() noexcept {
    if (!attachment_) return;
    try {
        Status st(master_);
        attachment_->detach(&st);  // releases the attachment when it succeeds
    } catch (...) {
        attachment_->release();
    }
    attachment_ = nullptr;
}

// Holds its own reference, so cancel can be called from another thread even after the Connection
// has closed its attachment.
OperationCanceller::OperationCanceller(const Connection& connection)
    : master_(connection.master()), attachment_(connection.handle()) {
    if (attachment_) attachment_->addRef();
}

OperationCanceller::~OperationCanceller() {
    if (attachment_) attachment_->release();
}

void OperationCanceller::cancel() noexcept {
    if (!attachment_) return;
    try {
        Status st(master_);
        // Raises a cancellation in the operation running on the attachment, which then fails in
        // its own thread.
        attachment_->cancelOperation(&st, fb_cancel_raise);
    } catch (...) {
        // Nothing was running, it has just ended, or the attachment is gone: nothing to cancel.
    }
}

// Read committed with record versions. Wait mode: read-only transactions always wait; otherwise a
// negative timeout waits without limit, zero does not wait, and a positive one waits that many
// seconds. noWait forces zero. Example: a write transaction with lock timeout 5 waits up to 5
// seconds for a locked record.
Transaction::Transaction(Connection& connection, bool readOnly, bool noWait) : connection_(connection) {
    if (!connection.isOpen()) throw datasetError("Cannot perform this operation on a closed dataset");
    IMaster* master = connection.master();
    guarded(&connection, [&] {
        Status st(master);
        Xpb tpb(master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        const int timeout = noWait ? 0 : connection.lockTimeoutSeconds();
        if (readOnly || timeout < 0) {
            tpb->insertTag(&st, isc_tpb_wait);
        } else if (timeout == 0) {
            tpb->insertTag(&st, isc_tpb_nowait);
        } else {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout, timeout);
        }
        transaction_ =
            connection.handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    });
}

// A rollback that throws still leaves nothing behind: the transaction is released and cleared.
Transaction::~Transaction() {
    if (!transaction_) return;
    try {
        rollback();
    } catch (...) {
        if (transaction_) transaction_->release();
        transaction_ = nullptr;
    }
}

void Transaction::commit() {
    if (!transaction_) return;
    // transaction_ is cleared only after success; a failed commit leaves it set, so the destructor
    // rolls it back.
    guarded(&connection_, [&] {
        Status st(connection_.master());
        transaction_->commit(&st);  // releases the transaction when it succeeds
    });
    transaction_ = nullptr;
}

void Transaction::rollback() {
    if (!transaction_) return;
    guarded(&connection_, [&] {
        Status st(connection_.master());
        transaction_->rollback(&st);
    });
    transaction_ = nullptr;
}

// ':name' becomes '?' and its name is recorded; a plain '?' records an empty name. Literals,
// quoted identifiers and comments are copied untouched, so colons inside them stay. Example: "A =
// :a and B = ? -- :x" gives "A = ? and B = ? -- :x" with names ["a", ""]. A colon not followed by
// a name character is copied as it is.
std::pair<std::string, std::vector<std::string>> rewriteNamedParameters(const std::string& sql) {
    std::string out;
    std::vector<std::string> names;
    out.reserve(sql.size());
    const auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$';
    };
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {  // literal or quoted identifier: copied whole ('' and "" stay inside)
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote and does not end the literal; an
                    // unterminated literal runs to the end of the text.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append(sql, i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A line comment ends before its line feed, which is then copied as plain text.
            const size_t j = sql.find('\n', i);
            const size_t end = j == std::string::npos ? sql.size() : j;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t j = sql.find("*/", i + 2);
            const size_t end = j == std::string::npos ? sql.size() : j + 2;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && isNameChar(sql[j])) ++j;
            names.push_back(sql.substr(i + 1, j - i - 1));
            out += '?';
            i = j;
        } else if (c == '?') {
            names.emplace_back();
            out += '?';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return {out, names};
}

namespace {

struct Prepared {
    Ref<IStatement> statement;
    std::vector<std::string> names;
};

// Parameters are renamed before the text is converted to WIN1252; the statement is prepared in
// dialect 3 within the transaction given.
Prepared prepare(Status& st, Transaction& tr, const std::string& sql) {
    auto [text, names] = rewriteNamedParameters(sql);
    const std::string bytes = utf8ToWin1252(text);
    Prepared p;
    p.statement.reset(tr.connection().handle()->prepare(&st, tr.handle(), 0, bytes.c_str(), 3,
                                                        IStatement::PREPARE_PREFETCH_METADATA));
    p.names = std::move(names);
    return p;
}

}  // namespace

// Every row is fetched into memory before returning. One buffer is reused for each fetch, and
// readValue copies each value out before the next fetch overwrites it.
ResultSet query(Transaction& tr, const std::string& sql, const std::vector<NamedParam>& params) {
    IMaster* master = tr.connection().master();
    return guarded(&tr.connection(), [&] {
        Status st(master);
        Prepared p = prepare(st, tr, sql);
        InputMessage in = buildInput(master, st, p.statement.get(), orderParams(p.names, params));
        ResultSet result;
        Ref<IMessageMetadata> out = buildOutput(st, p.statement.get(), result.columns);
        std::vector<unsigned char> buffer(out->getMessageLength(&st));
        Ref<IResultSet> cursor(
            p.statement->openCursor(&st, tr.handle(), in.metadata.get(), in.buffer.data(), out.get(), 0));
        const unsigned count = out->getCount(&st);
        while (cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            Row row;
            row.reserve(count);
            for (unsigned i = 0; i < count; ++i)
                row.push_back(readValue(master, st, tr.connection().handle(), tr.handle(), out.get(),
                                        buffer.data(), i));
            result.rows.push_back(std::move(row));
        }
        cursor->close(&st);
        // close() already released the cursor, so ownership is dropped without a second release.
        static_cast<void>(cursor.release());  // close() released it
        return result;
    });
}

std::uint64_t execute(Transaction& tr, const std::string& sql, const std::vector<NamedParam>& params) {
    IMaster* master = tr.connection().master();
    return guarded(&tr.connection(), [&] {
        Status st(master);
        Prepared p = prepare(st, tr, sql);
        InputMessage in = buildInput(master, st, p.statement.get(), orderParams(p.names, params));
        p.statement->execute(&st, tr.handle(), in.metadata.get(), in.buffer.data(), nullptr, nullptr);
        // The count of records the statement inserted, updated or deleted.
        return static_cast<std::uint64_t>(p.statement->getAffectedRecords(&st));
    });
}

// No parameter rewriting: a ':' or '?' in the text reaches the engine as written, and no
// parameters are bound.
void executeDdl(Transaction& tr, const std::string& sql) {
    guarded(&tr.connection(), [&] {
        Status st(tr.connection().master());
        const std::string bytes = utf8ToWin1252(sql);
        tr.connection().handle()->execute(&st, tr.handle(), 0, bytes.c_str(), 3, nullptr, nullptr, nullptr,
                                          nullptr);
    });
}

// Holds a reference to the Transaction, which must outlive the statement; each execute uses the
// transaction's current handle.
struct PreparedStatement::Impl {
    Transaction& tr;
    Prepared prepared;
};

PreparedStatement::PreparedStatement(Transaction& tr, const std::string& sql) {
    guarded(&tr.connection(), [&] {
        Status st(tr.connection().master());
        impl_ = std::make_unique<Impl>(Impl{tr, prepare(st, tr, sql)});
    });
}

PreparedStatement::~PreparedStatement() = default;

// Parameters are positional only, in the order of the markers in the text, named ones included;
// their count must equal the statement's markers.
std::uint64_t PreparedStatement::execute(const std::vector<Param>& params) {
    IMaster* master = impl_->tr.connection().master();
    return guarded(&impl_->tr.connection(), [&] {
        Status st(master);
        InputMessage in = buildInput(master, st, impl_->prepared.statement.get(), params);
        impl_->prepared.statement->execute(&st, impl_->tr.handle(), in.metadata.get(), in.buffer.data(),
                                           nullptr, nullptr);
        return static_cast<std::uint64_t>(impl_->prepared.statement->getAffectedRecords(&st));
    });
}

}  // namespace siops::fb

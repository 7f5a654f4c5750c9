/*
 * Turns exceptions and error texts into UserMessage records for the user. translateException sorts
 * an exception by its type, and translateError sends it by ErrorKind to datasetMessage or
 * otherMessage. Those two test the text against known English markers in a fixed order and build
 * Portuguese messages from msg pieces. Anything left with a DbFailure class goes to
 * engineFailureMessage. Chars gives all of these positions counted in characters from 1, so fixed
 * offsets past a marker count characters, not bytes, in UTF-8 text.
 */
#include "shell/error_translation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/encoding.h"
#include "shell/messages.h"
#include "shell/system_error_text.h"

namespace siops {
namespace {

// An error text seen as characters: positions count from 1, 0 means "not found", and a copy whose
// start or length lies outside the text is clamped to it (shorter or empty, never an error). The
// markers searched for are ASCII, so a byte offset found is always the start of a character.
class Chars {
public:
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character, so
    // starts_.size() is the character count. upperAscii changes no lengths, so offsets in upper_
    // match those in text_.
    explicit Chars(const std::string& text) : text_(text), upper_(upperAscii(text)) {
        for (size_t i = 0; i < text_.size(); ++i)
            if (i == 0 || (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts_.push_back(i);
    }

    const std::string& text() const { return text_; }
    bool contains(std::string_view marker) const { return text_.find(marker) != std::string::npos; }
    bool upperContains(std::string_view marker) const { return upper_.find(marker) != std::string::npos; }

    long long pos(std::string_view marker, long long from = 1) const { return find(text_, marker, from); }
    long long upperPos(std::string_view marker) const { return find(upper_, marker, 1); }

    // count characters from position index.
    std::string copy(long long index, long long count) const {
        const auto n = static_cast<long long>(starts_.size());
        if (index < 1) index = 1;
        if (count <= 0 || index > n) return {};
        // For example, "ação" is 6 bytes with starts {0,1,3,5}. copy(2,2) gives end 3, first byte
        // 1 and last byte 5, which is "çã".
        const long long end = std::min(n, index - 1 + count);
        const size_t first = starts_[static_cast<size_t>(index - 1)];
        const size_t last = end < n ? starts_[static_cast<size_t>(end)] : text_.size();
        return text_.substr(first, last - first);
    }
    // A count of all the characters always reaches the end.
    std::string from(long long index) const { return copy(index, static_cast<long long>(starts_.size())); }

    // From position index up to the next occurrence of stop (not included) or the end of the text.
    std::string upTo(long long index, std::string_view stop) const {
        const long long end = pos(stop, index);
        // The count runs from index up to the character before stop. For example, in "a'b'c",
        // upTo(3,"'") finds the quote at 4 and copies 1 character, "b".
        return end > 0 ? copy(index, end - std::max(index, 1LL)) : from(index);
    }

private:
    long long find(const std::string& in, std::string_view marker, long long from) const {
        const auto n = static_cast<long long>(starts_.size());
        if (from < 1) from = 1;
        // A start past the last character, and so any search in an empty text, finds nothing.
        if (from > n) return 0;
        const size_t at = in.find(marker, starts_[static_cast<size_t>(from - 1)]);
        if (at == std::string::npos) return 0;
        // The number of character starts at or before the found byte is the 1-based position of
        // the character holding it; byte 3 of "ação" gives position 3.
        return std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin();
    }

    std::string text_;
    std::string upper_;
    std::vector<size_t> starts_;  // byte offset of each character
};

// Messages built here carry the attention caption and, unless told otherwise, the information
// icon.
UserMessage attention(const std::string& text, MessageIcon icon = MessageIcon::Information) {
    UserMessage m;
    m.caption = msg::kCaptionAttention;
    m.text = text;
    m.icon = icon;
    return m;
}

// Sets only caption and text; the icon stays at UserMessage's own default.
UserMessage structure(const std::string& text) {
    UserMessage m;
    m.caption = msg::kCaptionStructureError;
    m.text = text;
    return m;
}

UserMessage nothing() {
    UserMessage m;
    // A message with show false tells the caller to display nothing.
    m.show = false;
    return m;
}

std::string downloadReference() { return std::string("\"") + msg::kDownloadSite + "\" - \"Downloads\"."; }

// "qrX: Field 'NAME' ...": the name after "Field", a blank and a quote, up to the next quote.
std::string quotedFieldName(const Chars& t) { return t.upTo(t.pos("Field") + 7, "'"); }

UserMessage fieldNotFound(const Chars& t) {
    // For "qrX: Field 'NAME' not found", "Field" is at 6, so 3 characters give "qrX". The name
    // starts 7 characters after "Field", past the blank and the quote.
    const std::string table = t.copy(1, t.pos("Field") - 3);  // the text before ": Field"
    return structure(std::string(msg::kFieldNotFound1) + quotedFieldName(t) + msg::kFieldNotFound2 + table +
                     "!! \r" + msg::kUpdateStructure + "\r" + msg::kHowToUpdate + "\r\r" +
                     msg::kFieldNotFoundEnd + downloadReference());
}

UserMessage fieldTypeChanged(const Chars& t) {
    return structure(std::string(msg::kFieldType1) + quotedFieldName(t) + msg::kFieldType2 + "\r" +
                     msg::kUpdateStructure + "\r" + msg::kFieldTypeHow + "\r\r" + msg::kFieldTypeEnd +
                     downloadReference());
}

UserMessage tableUnknown(const std::string& table) {
    return structure(std::string(msg::kTableUnknown1) + table + msg::kTableUnknown2 + "\r" +
                     msg::kUpdateStructure + "\r" + msg::kHowToUpdate + "\r\r" + msg::kTableUnknownEnd +
                     downloadReference() + " ");
}

UserMessage columnUnknown(const std::string& column) {
    return structure(std::string(msg::kColumnUnknown1) + column + msg::kColumnUnknown2 + "\r" +
                     msg::kUpdateStructure + "\r" + msg::kHowToUpdate + "\r\r" + msg::kColumnUnknownEnd +
                     downloadReference());
}

// "150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100".
std::string rangeMessage(const Chars& t) {
    const long long p1 = t.pos("is not a valid value for field");
    const long long p2 = t.pos("The allowed range is");
    const long long p3 = t.pos("to");
    const std::string value = trimBlanks(t.copy(1, p1 - 1));
    // Tracing "150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100":
    // p1 = 5, and +32 skips the 30-character marker, a blank and a quote to reach 37. p2 = 51, so
    // 51-5-35 = 11 characters give PercConsumo. Past the 20-character "The allowed range is", low
    // is "0". From p3, the first "to" in the text, +2, high is "100".
    std::string field = trimBlanks(t.copy(p1 + 32, p2 - p1 - 35));
    const std::string low = trimBlanks(t.copy(p2 + 20, p3 - p2 - 20));
    const std::string high = trimBlanks(t.from(p3 + 2));
    if (field == "PercConsumo")
        field = msg::kPercConsumo;
    else if (field == "PercPerda")
        field = msg::kPercPerda;
    return std::string(msg::kRange1) + value + msg::kRange2 + field + msg::kRange3 + low + msg::kRange4 +
           high + msg::kRange5;
}

bool connectionFailure(DbFailure f) {
    // These classes mean the server could not be reached or kept, so the message offers a
    // reconnect.
    return f == DbFailure::Network || f == DbFailure::ServerUnreachable || f == DbFailure::HostNotFound ||
           f == DbFailure::Shutdown;
}

// The message that asks to try again, and the reconnect after it. With the failure's class known,
// what happened and what to do come before the engine's text.
UserMessage connectionMessage(const std::string& T, DbFailure failure, const std::string& subject) {
    std::string text = msg::kConnectionFailure;
    switch (failure) {
        case DbFailure::ServerUnreachable:
            text += "\r" + msg::serverUnreachable(subject) + msg::engineFailureDetail(T);
            break;
        case DbFailure::HostNotFound:
            text += "\r" + msg::hostNotFound(subject) + msg::engineFailureDetail(T);
            break;
        case DbFailure::Network:
            text += "\r" + msg::connectionLost(subject) + msg::engineFailureDetail(T);
            break;
        case DbFailure::Shutdown:
            text += std::string("\r") + msg::kDatabaseShutdown + msg::engineFailureDetail(T);
            break;
        default:
            // With no class known, the engine's text follows kConnectionFailure directly, without
            // a line break.
            text += T;
            break;
    }
    UserMessage m = attention(text);
    // Tells the caller to reconnect after the message is shown.
    m.reconnect = true;
    return m;
}

UserMessage procedureUnknown(const std::string& name) {
    return structure(std::string(msg::kProcedureUnknown1) + name + msg::kProcedureUnknown2 + "\r" +
                     msg::kUpdateStructure + "\r" + msg::kHowToUpdate + "\r\r" + msg::kTableUnknownEnd +
                     downloadReference());
}

// The engine's failures that no row of the table names, by their class; nothing for a class without
// a message of its own.
std::optional<UserMessage> engineFailureMessage(const std::string& T, DbFailure failure,
                                                const std::string& subject) {
    // Connection classes are settled first, so none of them reaches the switch below.
    if (connectionFailure(failure)) return connectionMessage(T, failure, subject);
    const auto other = [&](const std::string& what) {
        return attention(msg::kOtherError + what + msg::engineFailureDetail(T));
    };
    switch (failure) {
        case DbFailure::NotFound:
            return other(msg::databaseNotFound(subject));
        case DbFailure::NoPermission:
            return other(msg::databaseNoPermission(subject));
        case DbFailure::ReadOnly:
            return other(msg::databaseReadOnly(subject));
        case DbFailure::Damaged:
            return other(msg::databaseDamaged(subject));
        case DbFailure::PathLoop:
            return other(msg::databasePathLoop(subject));
        case DbFailure::PathTooLong:
            return other(msg::databasePathTooLong(subject));
        case DbFailure::WindowsPath:
            // The Windows-path message is shown without the engine's detail.
            return attention(msg::kOtherError + msg::databaseWindowsPath(subject));
        case DbFailure::FileNotOpened:
            return other(msg::databaseFileNotOpened(subject));
        case DbFailure::Login:
            return other(msg::kLoginRefused);
        case DbFailure::OutOfRange:
            return attention(msg::kConversionError + std::string("\r") + msg::kNumberOutOfRange +
                             msg::engineFailureDetail(T));
        case DbFailure::EngineFiles:
            // Without a subject, the general incomplete-engine message is used instead of the
            // missing-root one.
            return other(subject.empty() ? std::string(msg::kEngineIncomplete)
                                         : msg::engineRootMissing(subject));
        case DbFailure::ProcedureMissing:
            return procedureUnknown(subject);
        default:
            // No message here, so the caller goes on to its own last steps.
            return std::nullopt;
    }
}

// The errors of in-memory tables, fields and providers: the first row whose test holds decides.
UserMessage datasetMessage(const Chars& t, DbFailure failure, const std::string& subject) {
    const std::string& T = t.text();
    // Order matters. An exact "Key violation" gets the insert warning, while a longer text
    // containing it only reaches the later check and is shown with the text appended.
    if (t.contains("Field") && t.upperContains("NOT FOUND")) return fieldNotFound(t);
    if (t.contains("Field") && t.upperContains("IS NOT OF THE EXPECTED TYPE")) return fieldTypeChanged(t);
    if (T == "Key violation") return attention(msg::kKeyViolationInsert, MessageIcon::Warning);
    if (T == "Master has detail records. Cannot delete or modify.") return attention(msg::kMasterHasDetails);
    if (t.contains("a valid date")) return attention(msg::kInvalidDate);
    if (t.contains("must have a value")) {
        // "Field 'X' must have a value": the name with its quotes.
        const std::string name = t.copy(7, t.pos("must have a value") - 8);
        return attention(std::string(msg::kFieldPrefix) + name + msg::kMustBeFilledSuffix);
    }
    if (t.contains("Record locked by another user")) return attention(msg::kRecordLocked);
    if (T == "Record/Key deleted") return attention(msg::kRecordDeleted);
    if (t.contains("Field value required")) {
        const long long q = t.pos("Field:");
        // The name starts after "Field: " (6 characters and a blank); copy clamps the count at the
        // end of the text.
        return attention(std::string(msg::kFieldPrefix) + t.copy(q + 7, q + 27) + msg::kMustBeFilledSuffix);
    }
    if (T == "Cannot perform this operation on a closed dataset") return attention(msg::kDatasetClosed);
    if (t.contains("There is no default printer currently selected"))
        return attention(msg::kNoDefaultPrinter);
    if (t.contains("Table does not exist"))
        return attention(std::string(msg::kFileDoesNotExist) + t.from(t.pos("File:") + 6));
    if (t.contains("Dataset not in edit or insert mode")) return attention(msg::kNotInEditMode);
    if (t.contains("Cannot focus a disable")) return attention(msg::kCannotFocus);
    if (t.contains("empty dataset")) return attention(msg::kEmptyDataset);
    if (t.contains("Circular datalinks are not")) return attention(msg::kCircularDatalink);
    if (t.contains("is not a valid floating point")) return attention(msg::kInvalidNumber);
    if (t.contains("Key violation")) return attention(msg::kPrimaryKeyViolation + T);
    if (t.contains("Invalid input value.")) return attention(msg::kInvalidInputValue);
    if (t.contains("is not a valid value for field")) return attention(rangeMessage(t));
    // Any text with "unable to complete", in any case, gets the connection message whatever its
    // class.
    if (t.upperContains("UNABLE TO COMPLETE")) return connectionMessage(T, failure, subject);
    if (auto m = engineFailureMessage(T, failure, subject)) return *m;
    if (!T.empty()) return attention(T);
    // An empty text with no failure class shows nothing.
    return nothing();
}

// Anything else, the database engine's errors included (their lines separated by line feeds).
UserMessage otherMessage(const Chars& t, DbFailure failure, const std::string& subject) {
    // +14 skips "TABLE UNKNOWN" and the character after it, and the name runs to the next line
    // feed. Positions in the upper-case copy equal those in the text.
    if (t.upperContains("TABLE UNKNOWN")) return tableUnknown(t.upTo(t.upperPos("TABLE UNKNOWN") + 14, "\n"));
    if (t.upperContains("COLUMN UNKNOWN")) {
        // The first "UNKNOWN" is the one in "COLUMN UNKNOWN" unless an earlier one exists. The
        // name runs to the next line feed, or for at most 19999 characters.
        const long long start = t.upperPos("UNKNOWN") + 8;
        const long long lf = t.pos("\n", start);
        return columnUnknown(t.copy(start, lf > 0 ? std::min(lf - start, 19999LL) : 19999));
    }
    if (auto m = engineFailureMessage(t.text(), failure, subject)) return *m;
    // Whatever no test recognised is shown whole after the general-error prefix.
    return attention(msg::kOtherError + t.text());
}

}  // namespace

UserMessage translateError(ErrorKind kind, const std::string& text, bool underDebugger) {
    // Without a failure class or subject, only the text decides.
    return translateError(kind, text, underDebugger, DbFailure::None, {});
}

UserMessage translateError(ErrorKind kind, const std::string& text, bool underDebugger, DbFailure failure,
                           const std::string& subject) {
    const Chars t(text);
    switch (kind) {
        case ErrorKind::Dataset:
            return datasetMessage(t, failure, subject);
        case ErrorKind::Conversion:
            return attention(msg::kConversionError + text);
        case ErrorKind::AccessViolation:
            // Access violations are hidden unless a debugger is attached.
            return underDebugger ? attention(msg::kAccessViolation + text) : nothing();
        case ErrorKind::Database:
        case ErrorKind::Other:
            break;
    }
    return otherMessage(t, failure, subject);
}

namespace {

// The file an engine's message names on its first line (the last quoted name there), for an error
// that came without its subject.
std::string fileNamedIn(const std::string& t) {
    // Only the first line is searched, and the name is taken between its last two double quotes.
    // For example, a line ending in "C:\db\x.fdb" gives C:\db\x.fdb, and a line with one quote, or
    // a quote only at the start, gives an empty name.
    const std::string first = t.substr(0, t.find('\n'));
    const std::size_t close = first.rfind('"');
    const std::size_t open =
        close == 0 || close == std::string::npos ? std::string::npos : first.rfind('"', close - 1);
    return open == std::string::npos ? std::string() : first.substr(open + 1, close - open - 1);
}

}  // namespace

UserMessage translateException(const std::exception& e, bool underDebugger) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        // A database held by another program: said in Portuguese alone.
        if (app->kind() == ErrorKind::Database && app->failure() == DbFailure::InUse)
            return attention(std::string(msg::kOtherError) + msg::kDatabaseInUse);
        std::string subject = app->subject();
        // Only a file-not-opened failure recovers its subject from the text.
        if (subject.empty() && app->failure() == DbFailure::FileNotOpened) subject = fileNamedIn(app->text());
        return translateError(app->kind(), app->text(), underDebugger, app->failure(), subject);
    }
    // A SilentAbort ends its work without any message.
    if (dynamic_cast<const SilentAbort*>(&e)) return nothing();
    // A file or folder the system refused: its error number in words.
    if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        // The first path is named, or the second when the first is empty.
        const std::string path = (fe->path1().empty() ? fe->path2() : fe->path1()).string();
        return attention(msg::kOtherError + msg::fileSystemFailure(path, fe->code().value()) +
                         msg::engineFailureDetail(fe->what()));
    }
    // Any other failure of the system (a thread that could not start, ...): its reason in words.
    if (const auto* se = dynamic_cast<const std::system_error*>(&e)) {
        std::string why = systemErrorText(se->code());
        // The system's reason is made to start a sentence by upper-casing its first byte.
        why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        return attention(msg::kOtherError + why + "." + msg::engineFailureDetail(se->what()));
    }
    // Any other exception is translated from its what() text as ErrorKind::Other.
    return translateError(ErrorKind::Other, e.what(), underDebugger);
}

}  // namespace siops

#include "shell/error_translation.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/encoding.h"
#include "shell/messages.h"

namespace siops {
namespace {

// An error text seen as characters: positions count from 1, 0 means "not found", and a copy whose
// start or length lies outside the text is clamped to it (shorter or empty, never an error). The
// markers searched for are ASCII, so a byte offset found is always the start of a character.
class Chars {
public:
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
        const long long end = std::min(n, index - 1 + count);
        const size_t first = starts_[static_cast<size_t>(index - 1)];
        const size_t last = end < n ? starts_[static_cast<size_t>(end)] : text_.size();
        return text_.substr(first, last - first);
    }
    std::string from(long long index) const { return copy(index, static_cast<long long>(starts_.size())); }

    // From position index up to the next occurrence of stop (not included) or the end of the text.
    std::string upTo(long long index, std::string_view stop) const {
        const long long end = pos(stop, index);
        return end > 0 ? copy(index, end - std::max(index, 1LL)) : from(index);
    }

private:
    long long find(const std::string& in, std::string_view marker, long long from) const {
        const auto n = static_cast<long long>(starts_.size());
        if (from < 1) from = 1;
        if (from > n) return 0;
        const size_t at = in.find(marker, starts_[static_cast<size_t>(from - 1)]);
        if (at == std::string::npos) return 0;
        return std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin();
    }

    std::string text_;
    std::string upper_;
    std::vector<size_t> starts_;  // byte offset of each character
};

UserMessage attention(const std::string& text, MessageIcon icon = MessageIcon::Information) {
    UserMessage m;
    m.caption = msg::kCaptionAttention;
    m.text = text;
    m.icon = icon;
    return m;
}

UserMessage structure(const std::string& text) {
    UserMessage m;
    m.caption = msg::kCaptionStructureError;
    m.text = text;
    return m;
}

UserMessage nothing() {
    UserMessage m;
    m.show = false;
    return m;
}

std::string downloadReference() { return std::string("\"") + msg::kDownloadSite + "\" - \"Downloads\"."; }

// "qrX: Field 'NAME' ...": the name after "Field", a blank and a quote, up to the next quote.
std::string quotedFieldName(const Chars& t) { return t.upTo(t.pos("Field") + 7, "'"); }

UserMessage fieldNotFound(const Chars& t) {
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

// The errors of in-memory tables, fields and providers: the first row whose test holds decides.
UserMessage datasetMessage(const Chars& t) {
    const std::string& T = t.text();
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
    if (t.upperContains("UNABLE TO COMPLETE")) {
        UserMessage m = attention(msg::kConnectionFailure + T);
        m.reconnect = true;
        return m;
    }
    if (!T.empty()) return attention(T);
    return nothing();
}

// Anything else, the database engine's errors included (their lines separated by line feeds).
UserMessage otherMessage(const Chars& t) {
    if (t.upperContains("TABLE UNKNOWN")) return tableUnknown(t.upTo(t.upperPos("TABLE UNKNOWN") + 14, "\n"));
    if (t.upperContains("COLUMN UNKNOWN")) {
        const long long start = t.upperPos("UNKNOWN") + 8;
        const long long lf = t.pos("\n", start);
        return columnUnknown(t.copy(start, lf > 0 ? std::min(lf - start, 19999LL) : 19999));
    }
    return attention(msg::kOtherError + t.text());
}

}  // namespace

UserMessage translateError(ErrorKind kind, const std::string& text, bool underDebugger) {
    const Chars t(text);
    switch (kind) {
        case ErrorKind::Dataset:
            return datasetMessage(t);
        case ErrorKind::Conversion:
            return attention(msg::kConversionError + text);
        case ErrorKind::AccessViolation:
            return underDebugger ? attention(msg::kAccessViolation + text) : nothing();
        case ErrorKind::Database:
        case ErrorKind::Other:
            break;
    }
    return otherMessage(t);
}

UserMessage translateException(const std::exception& e, bool underDebugger) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        // The engine's own English texts where the table has no message: said in Portuguese; a file
        // that cannot be opened is named (the last quoted name of the engine's first line).
        if (app->kind() == ErrorKind::Database &&
            (app->failure() == DbFailure::FileNotOpened || app->failure() == DbFailure::InUse)) {
            const std::string t = app->text();
            const std::string first = t.substr(0, t.find('\n'));
            const std::size_t close = first.rfind('"');
            const std::size_t open = close == 0 || close == std::string::npos ? std::string::npos
                                                                            : first.rfind('"', close - 1);
            const std::string file =
                open == std::string::npos ? std::string() : first.substr(open + 1, close - open - 1);
            return attention(std::string(msg::kOtherError) + (app->failure() == DbFailure::InUse
                                                                  ? std::string(msg::kDatabaseInUse)
                                                                  : msg::databaseFileNotOpened(file)));
        }
        return translateError(app->kind(), app->text(), underDebugger);
    }
    if (dynamic_cast<const SilentAbort*>(&e)) return nothing();
    return translateError(ErrorKind::Other, e.what(), underDebugger);
}

}  // namespace siops

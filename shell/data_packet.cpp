/*
 * Reads and writes XML data packets (DATAPACKET, METADATA/FIELDS, ROWDATA/ROW) to and from a
 * MemTable. Loading reads the bytes and brings them to UTF-8, using the byte-order mark, the XML
 * declaration or a validity check to decide how. It then parses them with pugixml and takes the
 * columns either from the table's own definition or from the packet. Each ROW's attributes go into
 * columns, the RowState change log is applied, and only then is the table redefined and filled;
 * any failure leaves the table cleared. Writing builds the packet text from the table's fields and
 * rows, and saving writes it atomically.
 */
#include "shell/data_packet.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <pugixml.hpp>

#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/safe_file.h"
#include "shell/system_error_text.h"

namespace siops {
namespace {

// The XML reader's finding in Portuguese.
const char* parseProblem(pugi::xml_parse_status status) {
    // Several parser statuses share one message; any status not listed, including success, gives
    // kXmlOther.
    switch (status) {
        case pugi::status_no_document_element:
            return msg::kXmlNoDocumentElement;
        case pugi::status_end_element_mismatch:
            return msg::kXmlMismatchedTag;
        case pugi::status_bad_attribute:
            return msg::kXmlBadAttribute;
        case pugi::status_bad_start_element:
        case pugi::status_bad_end_element:
            return msg::kXmlBadTag;
        case pugi::status_unrecognized_tag:
        case pugi::status_bad_pi:
        case pugi::status_bad_comment:
        case pugi::status_bad_cdata:
        case pugi::status_bad_doctype:
        case pugi::status_bad_pcdata:
            return msg::kXmlBadText;
        case pugi::status_file_not_found:
        case pugi::status_io_error:
            return msg::kXmlFileUnreadable;
        case pugi::status_out_of_memory:
            return msg::kXmlOutOfMemory;
        default:
            break;
    }
    return msg::kXmlOther;
}

// ---------------------------------------------------------------------------------------------
// Encoding

enum class SourceEncoding { Utf8, Windows1252, Utf16 };

// Valid UTF-8 sequences kept; every other byte taken as Windows-1252.
std::string repairUtf8(std::string_view bytes) {
    // The extra eighth is reserved because each Windows-1252 byte of 0x80 or above becomes two or
    // three UTF-8 bytes.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length; a continuation byte (0x80 to 0xBF) or 0xF8 and
        // above gives 0, which falls to the single-byte branch.
        const std::size_t len = b < 0x80             ? 1
                                : (b & 0xE0) == 0xC0 ? 2
                                : (b & 0xF0) == 0xE0 ? 3
                                : (b & 0xF8) == 0xF0 ? 4
                                                     : 0;
        // A sequence that would run past the end is not taken. For "caf\xE9", 0xE9 claims three
        // bytes but only one remains, so it is converted alone as Windows-1252.
        if (len > 0 && i + len <= bytes.size() && isValidUtf8(bytes.substr(i, len))) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += win1252ToUtf8(bytes.substr(i, 1));
            ++i;
        }
    }
    return out;
}

// The value of encoding="..." in an XML declaration at the start of the bytes; empty when none.
std::string declaredEncoding(std::string_view bytes) {
    // The declaration must begin at the very first byte, so a leading blank or byte-order mark
    // gives empty.
    if (!startsWith(bytes, "<?xml")) return {};
    const std::size_t end = bytes.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = bytes.substr(0, end);
    std::size_t p = decl.find("encoding");
    if (p == std::string_view::npos) return {};
    // Steps past the eight letters of "encoding"; only its first occurrence in the declaration is
    // looked at.
    p += 8;
    auto skipBlanks = [&] {
        while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\r' || decl[p] == '\n'))
            ++p;
    };
    skipBlanks();
    if (p >= decl.size() || decl[p] != '=') return {};
    ++p;
    skipBlanks();
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
    const char quote = decl[p++];
    const std::size_t close = decl.find(quote, p);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(p, close - p));
}

// Without a declared encoding the bytes' own validity decides. A declared name matches in any
// letter case, and the Latin-1 and ASCII names are read as Windows-1252. Any other name, UTF-16
// included, raises the not-a-data-packet error.
SourceEncoding encodingOf(std::string_view bytes, const std::string& name) {
    const std::string declared = declaredEncoding(bytes);
    if (declared.empty()) return isValidUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Windows1252;
    const std::string upper = upperAscii(declared);
    if (upper == "UTF-8" || upper == "UTF8") return SourceEncoding::Utf8;
    for (const char* alias : {"WINDOWS-1252", "CP1252", "ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1",
                              "LATIN-1", "L1", "US-ASCII", "ASCII"})
        if (upper == alias) return SourceEncoding::Windows1252;
    throw otherError(msg::notADataPacket(name, msg::packetUnknownEncoding(declared)));
}

// ---------------------------------------------------------------------------------------------
// Fields and values

struct PacketField {
    // Taken from fieldname when the FIELD has one, otherwise the same as attr.
    std::string name;  // the field's name
    std::string attr;  // the name of its ROW attribute
    FieldType type = FieldType::Text;
    int width = 0;
    bool boolean = false;
    bool required = false;
};

// Sets boolean so that integerValue later also accepts TRUE and FALSE. Dates and times stay text.
FieldType typeOf(std::string_view fieldtype, bool& boolean) {
    boolean = false;
    if (fieldtype == "r8" || fieldtype == "r4" || fieldtype == "fixed" || fieldtype == "fixedFMT")
        return FieldType::Float;
    if (fieldtype == "i1" || fieldtype == "i2" || fieldtype == "i4" || fieldtype == "i8" ||
        fieldtype == "ui1" || fieldtype == "ui2" || fieldtype == "ui4" || fieldtype == "ui8")
        return FieldType::Integer;
    if (fieldtype == "boolean") {
        boolean = true;
        return FieldType::Integer;
    }
    return FieldType::Text;  // string, string.uni, date, dateTime, time, bin.hex, anything else
}

// A missing or non-numeric attribute gives 0. Only leading digits count, so "12x" gives 12.
int intAttribute(const pugi::xml_node& node, const char* name) {
    const char* text = node.attribute(name).value();
    int v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

// A FIELD without attrname, or of fieldtype nested, yields no column at all.
std::vector<PacketField> packetFields(const pugi::xml_node& fields) {
    std::vector<PacketField> out;
    for (pugi::xml_node f = fields.child("FIELD"); f; f = f.next_sibling("FIELD")) {
        PacketField pf;
        pf.attr = f.attribute("attrname").value();
        if (pf.attr.empty()) continue;
        const std::string_view fieldtype = f.attribute("fieldtype").value();
        if (fieldtype == "nested") continue;
        pf.name = f.attribute("fieldname") ? f.attribute("fieldname").value() : pf.attr;
        pf.type = typeOf(fieldtype, pf.boolean);
        pf.width = intAttribute(f, "WIDTH");
        // A string.uni WIDTH counts bytes of two-byte characters, so WIDTH="40" becomes a width of
        // 20.
        if (fieldtype == "string.uni") pf.width /= 2;
        pf.required = equalsNoCase(f.attribute("required").value(), "true");
        out.push_back(std::move(pf));
    }
    return out;
}

// Blank text gives null. The '+' is skipped because from_chars rejects a leading plus. The whole
// text must convert, so "1.5x" raises the conversion error.
Value floatValue(std::string_view text) {
    const std::string t = trimBlanks(text);
    if (t.empty()) return std::monostate{};
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (*first == '+') ++first;
    double d = 0;
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || ptr != last)
        throw conversionError("'" + std::string(text) + "' is not a valid floating point value");
    return d;
}

// For boolean fields TRUE and FALSE match in any letter case; any other text, "1" included, goes
// through toInteger.
Value integerValue(std::string_view text, bool boolean) {
    const std::string t = trimBlanks(text);
    if (t.empty()) return std::monostate{};
    if (boolean) {
        if (equalsNoCase(t, "TRUE")) return std::int64_t{1};
        if (equalsNoCase(t, "FALSE")) return std::int64_t{0};
    }
    return static_cast<std::int64_t>(toInteger(t));
}

// Where one ROW attribute goes.
struct Target {
    std::string attr;
    // The index into the table's fields that this attribute fills.
    int column;
    FieldType type;
    bool boolean;
};

Value convert(const Target& t, const char* text) {
    switch (t.type) {
        case FieldType::Float:
            return floatValue(text);
        case FieldType::Integer:
            return integerValue(text, t.boolean);
        case FieldType::Text:
            break;
    }
    return std::string(text);
}

// Attribute -> target, looked up from the position after the last hit: attributes usually come in
// field order, so a row costs one comparison per attribute.
class TargetIndex {
public:
    // Searching starts after the last hit and wraps around. With targets A, B, C and A just found,
    // B matches on the first comparison. An unknown attribute costs n comparisons and leaves the
    // position unchanged, and with no targets nothing is compared at all.
    explicit TargetIndex(std::vector<Target> targets) : targets_(std::move(targets)) {}
    const Target* find(const char* attr) {
        const std::size_t n = targets_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (next_ + k) % n;
            if (std::strcmp(targets_[i].attr.c_str(), attr) == 0) {
                next_ = i + 1;
                return &targets_[i];
            }
        }
        return nullptr;
    }
    // Called for each row, so that its first attribute is compared with the first target first.
    void restart() { next_ = 0; }

private:
    std::vector<Target> targets_;
    std::size_t next_ = 0;
};

// Bits of the ROW RowState attribute.
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowInserted = 4;
constexpr int kRowModified = 8;

std::string readWholeFile(const std::string& path) {
    std::optional<std::string> bytes = readRegularFile(path);
    // A file that cannot be read is reported with the system text for ENOENT, whatever the cause
    // was.
    if (!bytes) throw otherError(msg::fileReadFailed(path, systemErrorText(ENOENT)));
    return std::move(*bytes);
}

// `bytes` is the file's content; it becomes the parser's buffer.
void loadInto(MemTable& table, std::string bytes, const std::string& name) {
    pugi::xml_document doc;
    // parse_doctype keeps a DOCTYPE as a node so that the check below can reject it.
    // parse_wconv_attribute turns whitespace characters in attributes into spaces.
    const unsigned options =
        pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_doctype;
    pugi::xml_parse_result parsed;
    // Returns 0 past the end, so a buffer shorter than three bytes can still be probed for a
    // byte-order mark.
    const auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    std::size_t start = 0;
    if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
        // With a UTF-16 byte-order mark, pugixml detects and converts the text itself.
        parsed = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);  // UTF-16
    } else {
        // To UTF-8, in place when it already is.
        if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
            // With a UTF-8 mark the declaration is not consulted. When the text after the mark is
            // not valid UTF-8, it is repaired without the mark, so parsing then starts at 0.
            start = 3;
            if (!isValidUtf8(std::string_view(bytes).substr(3))) {
                bytes = repairUtf8(std::string_view(bytes).substr(3));
                start = 0;
            }
        } else if (encodingOf(bytes, name) == SourceEncoding::Windows1252) {
            bytes = win1252ToUtf8(bytes);
        } else if (!isValidUtf8(bytes)) {
            bytes = repairUtf8(bytes);
        }
        // Parsing in place uses and alters bytes, so bytes must not be reassigned after this
        // point.
        parsed =
            doc.load_buffer_inplace(bytes.data() + start, bytes.size() - start, options, pugi::encoding_utf8);
    }
    if (!parsed)
        throw otherError(
            msg::notADataPacket(name, msg::packetNotWellFormed(parseProblem(parsed.status), parsed.offset)));
    // A DOCTYPE anywhere at the top level makes the packet invalid.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw otherError(msg::notADataPacket(name, msg::kPacketHasDoctype));

    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "DATAPACKET") != 0)
        throw otherError(msg::notADataPacket(name, msg::kPacketMissingDataPacket));
    // A missing METADATA gives a null node whose child is also null, so it is reported as missing
    // FIELDS.
    const pugi::xml_node fieldsNode = root.child("METADATA").child("FIELDS");
    if (!fieldsNode) throw otherError(msg::notADataPacket(name, msg::kPacketMissingFields));
    const pugi::xml_node rowdata = root.child("ROWDATA");
    if (!rowdata) throw otherError(msg::notADataPacket(name, msg::kPacketMissingRowData));

    // Columns: the table's own, or the packet's.
    const std::vector<PacketField> fromPacket = packetFields(fieldsNode);
    std::vector<FieldDef> fields = table.fields();
    std::vector<Target> targets;
    // A table without fields takes the packet's fields in packet order. Otherwise each declared
    // field must have a packet field of the same name in any letter case. Packet fields not
    // declared are ignored, and values take the table's declared type.
    if (fields.empty()) {
        for (const PacketField& pf : fromPacket) {
            targets.push_back({pf.attr, static_cast<int>(fields.size()), pf.type, pf.boolean});
            fields.push_back({pf.name, pf.type, pf.width, pf.required});
        }
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const PacketField* match = nullptr;
            for (const PacketField& pf : fromPacket)
                if (equalsNoCase(pf.name, fields[i].name)) {
                    match = &pf;
                    break;
                }
            if (!match) throw datasetError(table.name() + ": Field '" + fields[i].name + "' not found");
            targets.push_back({match->attr, static_cast<int>(i), fields[i].type, match->boolean});
        }
    }
    TargetIndex index(std::move(targets));

    // Rows.
    std::vector<Row> rows;
    std::size_t rowElements = 0;
    // An upper bound for the reserve: deleted rows and rows that update the previous one add
    // nothing.
    for (pugi::xml_node node = rowdata.child("ROW"); node; node = node.next_sibling("ROW")) ++rowElements;
    rows.reserve(rowElements);
    bool lastInChangeLog = false;
    for (pugi::xml_node node = rowdata.first_child(); node; node = node.next_sibling()) {
        // Text, comments and other elements between the ROWs are skipped.
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "ROW") != 0) continue;
        int state = 0;
        if (const pugi::xml_attribute rs = node.attribute("RowState"))
            state = static_cast<int>(toInteger(rs.value()));
        // A deleted row is dropped and breaks the chain, so a modified row after it starts a row
        // of its own.
        if (state & kRowDeleted) {
            lastInChangeLog = false;
            continue;
        }
        // A row with RowState 1 followed by one with RowState 8 gives one row, with the second's
        // attributes written over the first's. rows.back() always exists here, because
        // lastInChangeLog is true only after a row was added.
        const bool updatesPrevious = (state & kRowModified) && !(state & kRowInserted) && lastInChangeLog;
        if (!updatesPrevious) rows.emplace_back(fields.size());
        // A plain row (state 0) ends the chain too.
        lastInChangeLog = (state & (kRowOriginal | kRowInserted | kRowModified)) != 0;
        Row& row = rows.back();
        index.restart();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            // Attributes with no target are ignored; a conversion error ends the load and the
            // caller clears the table.
            if (const Target* t = index.find(a.name())) row[t->column] = convert(*t, a.value());
        }
    }

    // The table is touched only after every row has been read.
    table.defineFields(std::move(fields));
    table.reserve(rows.size());
    for (Row& row : rows) table.appendRow(std::move(row));
}

// ---------------------------------------------------------------------------------------------
// Writing

void appendEscaped(std::string& out, std::string_view text) {
    std::string repaired;
    // repaired holds the repaired bytes so that text may view them.
    if (!isValidUtf8(text)) text = repaired = repairUtf8(text);
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters are written as numeric references (a tab as "&#9;") so that
                // parse_wconv_attribute does not turn them into spaces on reading. The apostrophe
                // stays as is because values are written between double quotes.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "&#";
                    out += std::to_string(static_cast<int>(c));
                    out += ';';
                } else {
                    out += c;
                }
        }
    }
}

// Counts the bytes that are not continuation bytes: "é" (C3 A9) counts 1.
std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string fieldType(const MemTable& table, std::size_t f) {
    switch (table.fields()[f].type) {
        case FieldType::Float:
            return "r8";
        case FieldType::Integer:
            // An Integer column becomes i8 only when some value lies outside the 32-bit range, for
            // example 3000000000; values that are not integers are skipped.
            for (std::size_t r = 0; r < table.rowCount(); ++r) {
                const auto* i = std::get_if<std::int64_t>(&table.value(r, static_cast<int>(f)));
                if (i && (*i < std::numeric_limits<std::int32_t>::min() ||
                          *i > std::numeric_limits<std::int32_t>::max()))
                    return "i8";
            }
            return "i4";
        case FieldType::Text:
            break;
    }
    return "string";
}

int textWidth(const MemTable& table, std::size_t f) {
    // A declared width is kept. Otherwise the widest value in characters is used, at least 1, so a
    // column of only empty text gets width 1.
    if (table.fields()[f].width > 0) return table.fields()[f].width;
    std::size_t widest = 1;
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        widest = std::max(widest, characterCount(asText(table.value(r, static_cast<int>(f)))));
    return static_cast<int>(widest);
}

void appendValue(std::string& out, const Value& v) {
    char buf[64];
    if (const auto* d = std::get_if<double>(&v)) {
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        // to_chars writes the shortest text that reads back as the same double; on failure nothing
        // is appended.
        out.append(buf, ec == std::errc() ? ptr : buf);
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *i);
        out.append(buf, ec == std::errc() ? ptr : buf);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
        appendEscaped(out, *s);
    }
}

// Null and empty text are omitted from the ROW.
bool writesAttribute(const Value& v) {
    if (isNull(v)) return false;
    const auto* s = std::get_if<std::string>(&v);
    return !s || !s->empty();
}

}  // namespace

void loadDataPacketFromBytes(MemTable& table, std::string_view bytes, const std::string& nameForMessages) {
    try {
        // The bytes are copied because parsing happens in place; any failure clears the table
        // before it is rethrown.
        loadInto(table, std::string(bytes), nameForMessages);
    } catch (...) {
        table.clear();
        throw;
    }
}

void loadDataPacket(MemTable& table, const std::string& path) {
    try {
        loadInto(table, readWholeFile(path), path);
    } catch (...) {
        table.clear();
        throw;
    }
}

std::string dataPacketBytes(const MemTable& table) {
    const auto& fields = table.fields();
    std::string out;
    // A rough estimate of 24 bytes per value on top of the fixed markup.
    out.reserve(256 + table.rowCount() * fields.size() * 24);
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET "
        "Version=\"2.0\"><METADATA><FIELDS>";
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // No fieldname is written, so on reading the attrname serves as both the field's name and
        // its ROW attribute.
        out += "<FIELD attrname=\"";
        appendEscaped(out, fields[f].name);
        out += "\" fieldtype=\"" + fieldType(table, f) + "\"";
        if (fields[f].required) out += " required=\"true\"";
        if (fields[f].type == FieldType::Text)
            out += " WIDTH=\"" + std::to_string(textWidth(table, f)) + "\"";
        out += "/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        out += "<ROW";
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const Value& v = table.value(r, static_cast<int>(f));
            if (!writesAttribute(v)) continue;
            out += ' ';
            out += fields[f].name;
            out += "=\"";
            appendValue(out, v);
            out += '"';
        }
        out += "/>";
    }
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

void saveDataPacket(const MemTable& table, const std::string& path) {
    // The whole text is built in memory first, then written through writeFileAtomically.
    writeFileAtomically(path, dataPacketBytes(table));
}

}  // namespace siops

/*
 * Fuzz targets that feed arbitrary bytes to the program's parsers and formatters and abort through
 * broken or check when a rule linking two functions fails. dataPacket loads the same bytes into
 * three tables (packet-defined columns, the code-table columns, and a numeric staging-like set)
 * and checks refusals, round trips and code-table lookups. iniFile checks byte-for-byte rewriting,
 * lookups and setting a value; errorTranslation, formatting and installationSetting compare each
 * function with a direct computation or with its inverse. Input splits the bytes into typed
 * values, texts and a remainder. targets maps each target's name to its function.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "collector/formatting.h"
#include "fuzz/fuzz_support.h"
#include "relationship/code_table.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "shell/installation.h"
#include "shell/mem_table.h"

namespace siops::fuzz {
namespace {

// ---------------------------------------------------------------------------------------------
// Data packets

// An empty text is written as no attribute at all and reads back as NULL: the two are one value.
bool sameValue(const Value& a, const Value& b) {
    const auto emptyText = [](const Value& v) {
        const auto* s = std::get_if<std::string>(&v);
        return isNull(v) || (s && s->empty());
    };
    // Each side may be NULL or an empty string; either form matches the other.
    if (emptyText(a) && emptyText(b)) return true;
    if (a.index() != b.index()) return false;
    // Doubles compare by bit pattern, so 0.0 and -0.0 differ, and any NaN matches any NaN whatever
    // its payload, where plain == would call NaN unequal to itself.
    if (const auto* d = std::get_if<double>(&a)) {
        const double e = std::get<double>(b);
        return std::memcmp(d, &e, sizeof e) == 0 || (std::isnan(*d) && std::isnan(e));
    }
    return a == b;
}

// A packet loaded into a table that declares its columns is written and read back unchanged.
void checkRoundTrip(const MemTable& loaded, const std::vector<FieldDef>& fields) {
    // The copy gets the loaded table's name and the declared fields before loading, so the
    // read-back goes through the same column conversions as the first load.
    MemTable again(loaded.name());
    again.defineFields(fields);
    try {
        // A packet this program wrote itself must load again; a refusal here is a broken rule, not
        // a skipped input.
        loadDataPacketFromBytes(again, dataPacketBytes(loaded), "round trip");
    } catch (const AppError& e) {
        broken("a packet written from a loaded table reads back", e.text());
    }
    check(again.rowCount() == loaded.rowCount(), "the round trip keeps the rows");
    // Every declared column of every row is compared; the detail names the column, the row and the
    // first load's value as text.
    for (std::size_t r = 0; r < loaded.rowCount(); ++r)
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (!sameValue(loaded.value(r, static_cast<int>(f)), again.value(r, static_cast<int>(f))))
                broken("the round trip keeps the values",
                       fields[f].name + " of row " + std::to_string(r) + ": \"" +
                           asText(loaded.value(r, static_cast<int>(f))) + "\"");
}

// Loads the packet into a table; true when it loaded. A refusal must be an AppError and leave the
// table without rows and with its declared columns.
bool load(MemTable& table, std::string_view bytes) {
    // The declared columns are copied before the load; an empty list means the table takes the
    // packet's own columns, which the last check then leaves unconstrained.
    const std::vector<FieldDef> declared = table.fields();
    try {
        loadDataPacketFromBytes(table, bytes, "fuzz.xml");
    } catch (const AppError&) {
        check(table.rowCount() == 0, "a refused packet leaves the table without rows");
        check(table.fields().size() == declared.size(), "a refused packet keeps the declared columns");
        return false;
    }
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        check(table.row(r).size() == table.fields().size(), "every row has one value per column");
    if (!declared.empty())
        check(table.fields().size() == declared.size(), "declared columns stay as declared");
    return true;
}

// The valid-code test and the picker's search, against a plain walk over the rows.
void checkCodeTableLookups(MemTable& table, const std::string& probe) {
    const int codigo = table.field("CODIGO"), chave = table.field("CHAVE"),
              descricao = table.field("DESCRICAO");
    const ValidCodeIndex index(table);
    // The probes are the empty text, the input's probe and its first half, plus for each of the
    // first four rows its code, the code's first half and the code with "0" appended, so both hits
    // and near misses are tried.
    std::vector<std::string> probes = {"", probe, probe.substr(0, probe.size() / 2)};
    for (std::size_t r = 0; r < table.rowCount() && r < 4; ++r) {
        const std::string c = asText(table.value(r, codigo));
        probes.push_back(c);
        probes.push_back(c.substr(0, c.size() / 2));
        probes.push_back(c + "0");
    }
    for (const std::string& p : probes) {
        // Reference answer: a probe passes when some row's CODIGO starts with it and that row's
        // CHAVE starts with "#"; the empty probe thus passes exactly when any row has such a
        // CHAVE.
        bool expected = false;
        for (std::size_t r = 0; r < table.rowCount() && !expected; ++r)
            expected = startsWith(asText(table.value(r, codigo)), p) &&
                       startsWith(asText(table.value(r, chave)), "#");
        check(index.passes(p) == expected, "the valid-code test agrees with a walk over the rows", p);
    }

    // The search is built from the probe's first half (probes[2]) and the first three characters
    // of row 0's DESCRICAO, or the whole probe when the table is empty.
    PickerSearch search{probes[2],
                        table.rowCount() > 0 ? asText(table.value(0, descricao)).substr(0, 3) : probe};
    search.applyTo(table);
    // The expected view holds the matching row indexes in row order; the table's view must equal
    // it, order included.
    std::vector<std::size_t> expected;
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        if (search.matches(asText(table.value(r, codigo)), asText(table.value(r, descricao))))
            expected.push_back(r);
    check(table.view() == expected, "the picker's filter shows exactly the matching rows");
    // A default search must show every row again, which also leaves the table unfiltered.
    PickerSearch{}.applyTo(table);
    check(table.view().size() == table.rowCount(), "an empty search shows every row");
}

// ---------------------------------------------------------------------------------------------
// Number formatting

// "1.234.567,89" -> 1234567.89; false when the text is not of the form -?d{1,3}(.ddd)*,dd.
bool parseMoney(const std::string& text, long double& value) {
    // Copies the sign and digits into plain, dropping the group dots and turning the decimal comma
    // into '.'; e.g. "-1.234,50" builds "-1234.50".
    std::size_t i = 0;
    std::string plain;
    if (i < text.size() && text[i] == '-') plain += text[i++];
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') plain += text[i++];
    const std::size_t firstGroup = i - first;
    // The first group has one to three digits, with no leading zero unless it is the only digit:
    // "0,50" passes, "01,50" fails.
    if (firstGroup < 1 || firstGroup > 3 || (firstGroup > 1 && text[first] == '0')) return false;
    // Each dot must be followed by exactly three digits, so "1.23,00" fails.
    while (i < text.size() && text[i] == '.') {
        ++i;
        for (int k = 0; k < 3; ++k, ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
            plain += text[i];
        }
    }
    // The text must end with exactly a comma and two digits; anything after them, or no comma,
    // fails.
    if (i + 3 != text.size() || text[i] != ',' || text[i + 1] < '0' || text[i + 1] > '9' ||
        text[i + 2] < '0' || text[i + 2] > '9')
        return false;
    plain += '.';
    plain += text.substr(i + 1);
    value = std::strtold(plain.c_str(), nullptr);
    return true;
}

template <class Float>
void checkMoney(Float value) {
    const std::string text = formatMoney(value);
    std::string appended = "V0:[>";
    appendMoney(appended, value);
    // The text after the five-character prefix must equal formatMoney's text, so appendMoney
    // writes the same amount behind existing content.
    if (appended.compare(5, std::string::npos, text) != 0)
        broken("appendMoney writes what formatMoney gives", appended + " / " + text);
    // NaN and infinities are checked by their fixed spellings and skip the parse.
    if (std::isnan(value)) return check(text == "NAN", "NaN is written NAN", text);
    if (std::isinf(value))
        return check(text == (value < 0 ? "-INF" : "INF"), "infinity is written INF", text);
    long double back = 0;
    check(parseMoney(text, back), "an amount has the form ###,##0.00", text);
    // A value that rounds to zero, such as -0.001, must come out "0,00" and never "-0,00".
    check(!(text[0] == '-' && back == 0), "zero has no sign", text);
    const long double v = value;
    // Half a cent plus a margin, and a relative 1e-15 for large values whose binary form cannot
    // hold the cents; e.g. 2.345, stored just below, may print "2,34" or "2,35", both within
    // 0.0051.
    const long double tolerance = 0.0051L + std::fabs(v) * 1e-15L;
    check(std::fabs(back - v) <= tolerance, "an amount is the value rounded at the second decimal", text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int dataPacket(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A mapping file or any packet: the table takes the packet's columns.
    MemTable any("cdsDADOS");
    // An accepted packet must also write out; only that the write completes is tested, and its
    // bytes are dropped.
    if (load(any, bytes)) (void)dataPacketBytes(any);

    // A code table: the five declared text columns.
    MemTable codes("cdsDados");
    codes.defineFields(codeTableFields());
    if (load(codes, bytes)) {
        checkRoundTrip(codes, codeTableFields());
        // The first 12 bytes of the input serve as the probe for the lookups.
        checkCodeTableLookups(codes, std::string(bytes.substr(0, 12)));
    }

    // A staging-like table: numbers declared, converted from the packet's text.
    const std::vector<FieldDef> staging = {
        {"CODIGO", FieldType::Text, 30}, {"VALOR1", FieldType::Float}, {"EMPRESA", FieldType::Integer}};
    // Its columns are CODIGO (text, 30), VALOR1 (float) and EMPRESA (integer), so a load must
    // convert the packet's text into numbers.
    MemTable numbers("cdsGERAR_REC");
    numbers.defineFields(staging);
    if (load(numbers, bytes)) checkRoundTrip(numbers, staging);
    return 0;
}

int iniFile(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Input layout: one byte picks the key, then a NUL-ended value, then the rest is the INI file.
    const std::uint8_t which = in.take<std::uint8_t>();
    const std::string value = in.text();
    const std::string bytes(in.rest());
    IniFile ini = IniFile::fromBytes(bytes);
    check(ini.toBytes() == bytes, "a file read and not changed is written back byte for byte");

    // The lookups the program makes.
    static const char* const lookups[] = {"Ano",
                                          "Servidor",
                                          "ServidorTABDEF",
                                          "SO_Servidor",
                                          "Caminho_Base_Dados",
                                          "Diretorio_Servidor",
                                          "Caminho_Base_Dados_TABDEF",
                                          "Diretorio_Servidor_TABDEF",
                                          "DLL",
                                          "TERMINAL_SERVICES"};
    for (const char* key : lookups) {
        const auto v = ini.find("NUVA", key);
        // Values found must carry no surrounding blanks, and value() with a default must equal
        // find()'s result or that default.
        check(!v || *v == trimBlanks(*v), "a value is read without surrounding blanks", v.value_or(""));
        check(ini.value("NUVA", key, "default") == (v ? *v : "default"), "value() is find() or the default");
    }

    // A setting written, then read from memory and from the bytes written to disk.
    static const char* const keys[] = {"EMPRESA", "NOME", "CAMINHO", "IBGE", "VERSAO"};
    // which % 5 picks one of the five keys; e.g. byte 7 picks "NOME".
    const char* key = keys[which % 5];
    // A copy before the change, so the byte-order mark and the other lookups can be compared
    // afterwards.
    const IniFile before = ini;
    ini.setValue("SIOPS", key, value);
    // The expected value has CR and LF turned into blanks and is trimmed, as setValue followed by
    // find must give it.
    std::string clean = value;
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';
    const auto inMemory = ini.find("SIOPS", key);
    check(inMemory && *inMemory == trimBlanks(clean), "a value set reads back", value);
    const IniFile reread = IniFile::fromBytes(ini.toBytes());
    // (A file whose only bytes above 127 were in the value replaced may be ASCII now; a Windows-1252
    // file that would read as UTF-8 is written in UTF-8.)
    check(ini.encoding() == IniFile::Encoding::Undecided ||
              reread.encoding() == IniFile::Encoding::Undecided || reread.encoding() == ini.encoding() ||
              (ini.encoding() == IniFile::Encoding::Windows1252 &&
               reread.encoding() == IniFile::Encoding::Utf8),
          "a file is written in the encoding it was read in");
    // The reread file has a byte-order mark exactly when the original had one.
    check(reread.hasByteOrderMark() == before.hasByteOrderMark(),
          "a byte-order mark is kept, and none added");
    // Expected text in the encoding written: UTF-8 through mixedToUtf8, Windows-1252 through a
    // round trip via utf8ToWin1252, so characters that code page lacks compare as that conversion
    // leaves them.
    const auto onDisk = reread.find("SIOPS", key);
    // In the encoding written: UTF-8 keeps every character, Windows-1252 those it can hold.
    const std::string expected =
        trimBlanks(reread.encoding() == IniFile::Encoding::Utf8 ? mixedToUtf8(clean)
                                                                : win1252ToUtf8(utf8ToWin1252(clean)));
    check(onDisk && *onDisk == expected, "a value set reads back from the file written", value);
    // Setting a SIOPS key must leave every NUVA lookup as it read before the change.
    for (const char* other : lookups)
        check(reread.find("NUVA", other) == before.find("NUVA", other),
              "a value set leaves the others as read", other);
    return 0;
}

int errorTranslation(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Only a valid UTF-8 input obliges the messages to be valid UTF-8 too.
    const bool utf8 = isValidUtf8(text);
    // Every error kind is translated with and without a debugger; any exception out of
    // translateError aborts.
    for (const ErrorKind kind : {ErrorKind::Dataset, ErrorKind::Conversion, ErrorKind::AccessViolation,
                                 ErrorKind::Database, ErrorKind::Other}) {
        for (const bool debugger : {false, true}) {
            UserMessage m;
            try {
                m = translateError(kind, text, debugger);
            } catch (...) {
                broken("the translation never raises");
            }
            if (!m.show) continue;
            check(!m.caption.empty(), "a message shown has a caption");
            check(!utf8 || isValidUtf8(m.text), "a UTF-8 text gives a UTF-8 message", m.text);
            // Bound on growth: at most four times the text plus 4096 bytes, so a 100-byte text
            // allows a 4496-byte message.
            check(m.text.size() <= 4 * text.size() + 4096, "the message stays in proportion to the text");
            // An exception's text is a C string: it ends at the first NUL.
            if (text.find('\0') != std::string::npos) continue;
            // The same kind and text wrapped in an AppError must give the same caption and text as
            // the direct translation.
            const UserMessage viaException = translateException(AppError(kind, text), debugger);
            check(viaException.text == m.text && viaException.caption == m.caption,
                  "an AppError translates as its kind and text");
        }
    }
    // Uses translateException's default for the debugger argument.
    const UserMessage plain = translateException(std::runtime_error(text));
    check(plain.show, "an unknown exception is always shown");
    check(!translateException(SilentAbort()).show, "the silent abort shows nothing");
    return 0;
}

int formatting(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Input layout: two doubles, three signed bytes (decimals, width, month), a 16-bit year, then
    // the remaining text; a short input reads zeros.
    const double value = in.take<double>();
    const double factor = in.take<double>();
    const auto decimals = in.take<std::int8_t>();
    const auto width = in.take<std::int8_t>();
    const auto month = in.take<std::int8_t>();
    const auto year = in.take<std::int16_t>();
    const std::string text = in.rest();

    checkMoney(value);
    checkMoney(static_cast<long double>(value) * 20 / 100);  // the 20 % items
    // The product of two doubles, taken in long double, can pass a double's range, so the long
    // double overload meets huge values.
    checkMoney(static_cast<long double>(value) *
               static_cast<long double>(factor));  // beyond a double's range

    const double rounded = ARREDONDA(decimals, value);
    if (!std::isfinite(value)) {
        check(std::isnan(value) ? std::isnan(rounded) : rounded == value,
              "ARREDONDA keeps NaN and infinities");
    } else {
        // For the tolerance only, the decimal count is clamped to 0..18: 2 decimals allow just
        // over 0.005 plus the relative terms, and a negative count is treated as 0 places.
        const int places = std::clamp<int>(decimals, 0, 18);
        const double tolerance =
            0.5 * std::pow(10.0, -places) * (1 + 1e-9) + std::fabs(value) * 1e-15 + 1e-300;
        check(std::isfinite(rounded) && std::fabs(rounded - value) <= tolerance,
              "ARREDONDA moves the value by half a unit of the last decimal at most");
    }

    const std::string digits = SO_NUMEROS(text);
    std::size_t digitCount = 0;
    // A plain byte walk counts the ASCII digits the result must hold.
    for (const char c : text) digitCount += c >= '0' && c <= '9';
    check(digits.size() == digitCount && digits.find_first_not_of("0123456789") == std::string::npos,
          "SO_NUMEROS keeps the digits and only them");

    // Any width, negative included, is passed; the text must stay the suffix with only zeros
    // before it, e.g. "12" with width 5 may give "00012".
    const std::string padded = ZEROS_ESQUERDA(text, width);
    check(padded.size() >= text.size() &&
              padded.compare(padded.size() - text.size(), text.size(), text) == 0 &&
              padded.find_first_not_of('0') >= padded.size() - text.size(),
          "ZEROS_ESQUERDA only puts zeros before the text");

    const std::string code = FORMATA_CODIGO_SIOPS(text);
    check(!isValidUtf8(text) || isValidUtf8(code), "FORMATA_CODIGO_SIOPS never splits a character");

    try {
        // Any 16-bit year, negatives included: months 1 to 12 must give 28 to 31, other months
        // must raise an AppError.
        const int last = ULTIMO_DIA_MES(month, year);
        check(month >= 1 && month <= 12 && last >= 28 && last <= 31, "ULTIMO_DIA_MES gives 28 to 31");
    } catch (const AppError&) {
        check(month < 1 || month > 12, "ULTIMO_DIA_MES accepts the months 1 to 12");
    }
    return 0;
}

int installationSetting(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Input layout: a NUL-ended folder, then the rest as the setting text to read.
    const std::string folder = in.text();
    const std::string text = in.rest();
    // A folder read from any text must start and end with "/" and hold no CR, LF or NUL.
    if (const auto read = installationSettingFolder(text)) {
        check(read->front() == '/' && read->back() == '/', "the folder read is absolute, with its \"/\"",
              *read);
        check(read->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "the folder read is one line", *read);
    }
    const auto written = installationSettingText(folder);
    // Writable exactly when non-empty, starting with "/" and free of CR and LF; e.g. "/opt/siops"
    // is written and reads back as "/opt/siops/".
    const bool writable = !folder.empty() && folder.front() == '/' &&
                          folder.find_first_of(std::string_view("\r\n", 2)) == std::string::npos;
    check(written.has_value() == writable, "an absolute folder of one line is written, nothing else", folder);
    if (written) {
        const std::string expected = folder.back() == '/' ? folder : folder + "/";
        check(installationSettingFolder(*written) == expected, "the folder written reads back", folder);
    }
    return 0;
}

const std::vector<NamedTarget>& targets() {
    // Built once on the first call; each name pairs with the function run for it.
    static const std::vector<NamedTarget> list = {{"data_packet", dataPacket},
                                                  {"ini_file", iniFile},
                                                  {"error_translation", errorTranslation},
                                                  {"formatting", formatting},
                                                  {"collector_line", collectorLine},
                                                  {"mapping_import", mappingImport},
                                                  {"generation_settings", generationSettings},
                                                  {"command_line", commandLine},
                                                  {"conference_export", conferenceExport},
                                                  {"installation_setting", installationSetting}};
    return list;
}

}  // namespace siops::fuzz

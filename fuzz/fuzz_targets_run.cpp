// The fuzz targets of what a run reads from outside and writes: a code table's rows into the lines
// of the collector files, a mapping file through the import, the generation settings saved and read
// back, the command line's arguments, and the conferência written as JSON, CSV and text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cli/arguments.h"
#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "collector/collector_file.h"
#include "collector/formatting.h"
#include "collector/staging.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_targets.h"
#include "relationship/code_table.h"
#include "relationship/relationship_rules.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "shell/mem_table.h"

namespace siops::fuzz {
namespace {

// A text as the program holds it: UTF-8. The input's bytes when they are UTF-8, else read as
// Windows-1252 (as the database's and the files' texts are).
std::string programText(const std::string& bytes) {
    return isValidUtf8(bytes) ? bytes : win1252ToUtf8(bytes);
}

// Always returns at least one part, and a separator at the very end gives a trailing empty part.
// For example, split("a;b;", ";") gives "a", "b" and "". The collector checks rely on that empty
// last part to see that a file ends with CR LF and that a line ends with ';'.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(from));
            return parts;
        }
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

// ---------------------------------------------------------------------------------------------
// Collector lines

// The value items of a line, in order: their numbers, or -1 for an item left empty.
std::vector<int> valueItemNumbers(CollectorKind kind, int bimester) {
    // Revenue from the third bimester on has a longer line. Items 0 to 20 are used, or 0 to 21 in
    // the sixth bimester, and places 3, 10 and 17 are held by empty items marked -1. For example,
    // bimester 4 gives 21 entries, three of them -1.
    std::vector<int> numbers;
    if (kind == CollectorKind::Revenue && bimester >= 3) {
        for (int n = 0; n <= (bimester == 6 ? 21 : 20); ++n)
            numbers.push_back(n == 3 || n == 10 || n == 17 ? -1 : n);
        return numbers;
    }
    // Otherwise items run from 0 to a last number set by the kind: revenue 7, expense 5,
    // sub-function 3. Expense and sub-function get one more item in the sixth bimester, so an
    // expense line of bimester 6 has items 0 to 6.
    const int last = kind == CollectorKind::Revenue ? 7 : kind == CollectorKind::Expense ? 5 : 3;
    for (int n = 0; n <= last + (bimester == 6 && kind != CollectorKind::Revenue ? 1 : 0); ++n)
        numbers.push_back(n);
    return numbers;
}

// "V<n>:[>" amount "<]" with the amount in the files' format.
bool isValueItem(const std::string& item, int number) {
    // The item must start with the head, be long enough to hold the closing "<]" after it, and end
    // with "<]". For example, "V2:[>15<]" checked against number 2 leaves the amount "15".
    const std::string head = "V" + std::to_string(number) + ":[>";
    if (item.compare(0, head.size(), head) != 0 || item.size() < head.size() + 2 ||
        item.compare(item.size() - 2, 2, "<]") != 0)
        return false;
    const std::string amount = item.substr(head.size(), item.size() - head.size() - 2);
    return !amount.empty() && amount.find_first_not_of("0123456789.,-NAIF") == std::string::npos;
}

// Checks that the reason given for refusing a text is borne out by the text itself. The check
// matches the fault's kind: a ';', a CR or LF, or one named character.
void checkRefusedText(const std::string& text, const LineTextFault& fault) {
    switch (fault.kind) {
        case LineTextFault::Kind::Semicolon:
            return check(text.find(';') != std::string::npos, "a text refused for a ';' holds one", text);
        case LineTextFault::Kind::LineBreak:
            return check(text.find_first_of("\r\n") != std::string::npos,
                         "a text refused for a line break holds one", text);
        case LineTextFault::Kind::Character:
            check(text.find(fault.character) != std::string::npos, "the character refused is in the text",
                  text);
            // A character Windows-1252 can hold comes back unchanged from the round trip through
            // it, so a change here shows the refused character really is outside that encoding.
            return check(win1252ToUtf8(utf8ToWin1252(fault.character)) != fault.character,
                         "the character refused is one that Windows-1252 cannot hold", fault.character);
    }
}

// ---------------------------------------------------------------------------------------------
// Command line

std::vector<std::string> runOptionArguments(const cli::RunOptions& o) {
    // Rebuilds, in a fixed order, the plain arguments that give these run options. An entity that
    // is set but empty stands for --consolidado, and a non-empty one for --empresa with its value.
    // A revenue or expense flag that is off becomes its --sem- option.
    std::vector<std::string> a;
    if (o.bimester) a.insert(a.end(), {"--bimestre", std::to_string(*o.bimester)});
    if (o.entity && o.entity->empty()) a.push_back("--consolidado");
    if (o.entity && !o.entity->empty()) a.insert(a.end(), {"--empresa", *o.entity});
    if (!o.revenue) a.push_back("--sem-receitas");
    if (!o.expense) a.push_back("--sem-despesas");
    return a;
}

void addOption(std::vector<std::string>& a, const char* option, const std::optional<std::string>& value) {
    // An option that was not given adds nothing, so the rebuilt arguments hold only what was read.
    if (value) a.insert(a.end(), {option, *value});
}

void checkRunOptions(const cli::RunOptions& o) {
    // A bimester is optional, but when present it must lie from 1 to 6.
    check(!o.bimester || (*o.bimester >= 1 && *o.bimester <= 6), "a bimester read is 1 to 6");
}

// Help on out and nothing on err, or a usage fault said on err and nothing on out.
void checkEndedAtOnce(int exit, const std::string& out, const std::string& err) {
    // Exit kOk here means the parser showed help. Any other exit must be kUsage, with its message
    // on standard error only.
    if (exit == cli::kOk) return check(!out.empty() && err.empty(), "help goes to standard output, alone");
    check(exit == cli::kUsage, "arguments end a command at once with help or a usage fault only");
    check(out.empty() && !err.empty(), "a usage fault is said on standard error, alone");
}

// The arguments read, written back in their plain form and read again, are the same.
template <class T>
void checkReadsBack(const cli::Parsed<T>& parsed, const std::vector<std::string>& plain,
                    cli::Parsed<T> (*parse)(const std::vector<std::string>&, std::ostream&, std::ostream&)) {
    // The plain form is parsed with fresh streams, so nothing printed by the first parse affects
    // this one. On failure the check reports the error text of this second parse.
    std::ostringstream out, err;
    const cli::Parsed<T> again = parse(plain, out, err);
    // The caller has already found T in parsed. The second parse must also give a T, and it must
    // compare equal to the first.
    check(std::holds_alternative<T>(again) && std::get<T>(again) == std::get<T>(parsed),
          "arguments read and written back read the same", err.str());
}

// ---------------------------------------------------------------------------------------------
// Conferência

// RFC 4180: fields separated by ",", records ended by CR LF, a field with a comma, a quote or a line
// break quoted with its quotes doubled. Nothing when the text is not of that form.
std::optional<std::vector<std::vector<std::string>>> readCsv(const std::string& text) {
    // The reader is strict, so that any deviation in the exporter's output shows. An empty text
    // gives zero records and is accepted. A stray quote in an unquoted field, an unclosed quote, a
    // lone CR or LF, or anything but ',' or CR LF after a field gives nothing.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        // A quoted field runs to a quote that is not doubled. For example, "a,\"b\"\"c\"\r\n"
        // gives one record with fields a and b"c.
        if (text[i] == '"') {
            ++i;
            while (true) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') return std::nullopt;
                field += text[i++];
            }
        }
        // After a field only a comma, or a CR LF that closes the record, may follow. A trailing
        // comma before CR LF gives a final empty field.
        if (i < text.size() && text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    // Text that ends after a comma or inside a record leaves a field or record pending. It is
    // refused even when that pending field is empty.
    if (!record.empty() || !field.empty()) return std::nullopt;  // the last record lacks its CR LF
    return records;
}

// An amount in centavos as the fuzzer makes it: up to 2^50 centavos either way (more than eleven
// trillion reais), where a number with two decimals still reads back to the centavo.
Cents centsFrom(Input& in) { return in.take<std::int64_t>() % (std::int64_t{1} << 50); }

// A number of the JSON is the amount, to the centavo.
void checkJsonNumber(const nlohmann::json& j, Cents value, const char* where) {
    // The && tests is_number before get<double> is called. Rounding, rather than cutting, is
    // needed because, for example, 12.34 read as a double times 100 can fall just below 1234.
    check(j.is_number() && std::llround(j.get<double>() * 100) == value,
          "a number of the JSON reads back as the amount", where);
}

void checkJsonNumbers(const nlohmann::json& j, const std::vector<Cents>& values, const char* where) {
    // Sizes are compared before the loop so that at(i) stays within the list. A shorter list would
    // otherwise throw instead of breaking the named rule.
    check(j.is_array() && j.size() == values.size(), "a list of values has one number per value", where);
    for (std::size_t i = 0; i < values.size(); ++i) checkJsonNumber(j.at(i), values[i], where);
}

void checkJsonText(const nlohmann::json& j, const std::string& text, const char* where) {
    // Compares the exact bytes, so every text must pass through the JSON unchanged.
    check(j.is_string() && j.get<std::string>() == text, "a text of the JSON reads back as the text", where);
}

// The layout byte decides the shape. Its two low bits give zero to three kinds, bit 2 whether each
// kind is of the following year, bit 4 whether each kind gets one note, and bit 5 whether
// cross-file rows follow. Only the kinds and findings loops stop when the input ends.
Conference conferenceFrom(Input& in) {
    Conference c;
    c.year = in.take<std::int16_t>();
    c.bimester = in.take<std::uint8_t>() % 6 + 1;
    // The entity is left empty whenever the value is a multiple of 3, negative ones and zero
    // included.
    if (const auto e = in.take<std::int64_t>(); e % 3 != 0) c.entity = e;
    const std::uint8_t shape = in.take<std::uint8_t>();
    const int kinds = shape % 4;
    for (int k = 0; k < kinds && !in.atEnd(); ++k) {
        KindConference kc;
        // With at most three kinds, k % 3 is k itself, so each kind of conference occurs at most
        // once.
        kc.kind = static_cast<ConferenceKind>(k % 3);
        kc.year = in.take<std::int16_t>();
        kc.following = (shape >> 2) & 1;
        // Each column gets its text and both totals in the same step. The totals' lists therefore
        // always have one entry per column, which the CSV and text checks rely on when they index
        // them by column.
        const int columns = in.take<std::uint8_t>() % 5 + 1;
        for (int i = 0; i < columns; ++i) {
            kc.columns.push_back(programText(in.text()));
            kc.totalBase.push_back(centsFrom(in));
            kc.totalFiles.push_back(centsFrom(in));
        }
        const int findings = in.take<std::uint8_t>() % 4;
        for (int f = 0; f < findings && !in.atEnd(); ++f) {
            Finding finding;
            // Bit 0 of this byte picks the severity, the bits above it taken modulo 7 pick the
            // reason, and bit 6 gives the finding a code.
            const std::uint8_t how = in.take<std::uint8_t>();
            finding.severity = how & 1 ? Severity::Warning : Severity::Error;
            finding.reason = static_cast<FindingReason>((how >> 1) % 7);
            if (how & 0x40) finding.code = programText(in.text());
            for (int i = 0; i < columns; ++i) finding.values.push_back(centsFrom(in));
            const int accounts = in.take<std::uint8_t>() % 3;
            for (int a = 0; a < accounts; ++a) {
                FindingAccount account{
                    programText(in.text()), programText(in.text()), programText(in.text()), {}};
                for (int i = 0; i < columns; ++i) account.values.push_back(centsFrom(in));
                finding.accounts.push_back(std::move(account));
            }
            kc.findings.push_back(std::move(finding));
        }
        if (shape & 0x10) kc.notes.push_back(programText(in.text()));
        c.kinds.push_back(std::move(kc));
    }
    if (shape & 0x20) {
        const int rows = in.take<std::uint8_t>() % 4;
        for (int r = 0; r < rows; ++r)
            c.crossFile.push_back(
                {programText(in.text()), in.take<std::int16_t>(), centsFrom(in), centsFrom(in)});
    }
    return c;
}

// A text that is not valid JSON breaks a rule here. A member that is missing or of the wrong type
// throws a json exception from at(), which conferenceExport reports as a broken rule.
void checkConferenceJson(const Conference& c) {
    const std::string text = conferenceJson(c);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        broken("the conferência's JSON is valid JSON", e.what());
    }
    check(j.at("exercicio") == c.year && j.at("bimestre") == c.bimester,
          "the JSON has the year and the bimester");
    // Without an entity the JSON must hold an explicit null rather than omit the member, because
    // at() would throw on an absent one.
    check(c.entity ? j.at("empresa") == *c.entity : j.at("empresa").is_null(), "the JSON has the entity");
    check(j.at("tipos").size() == c.kinds.size(), "the JSON has every kind");
    for (std::size_t k = 0; k < c.kinds.size(); ++k) {
        const KindConference& kc = c.kinds[k];
        const nlohmann::json& jk = j.at("tipos").at(k);
        checkJsonText(jk.at("tipo"), kindName(kc.kind), "tipo");
        check(jk.at("exercicio") == kc.year, "a kind's year");
        check(jk.at("colunas").size() == kc.columns.size(), "a kind's columns");
        for (std::size_t i = 0; i < kc.columns.size(); ++i)
            checkJsonText(jk.at("colunas").at(i), kc.columns[i], "colunas");
        checkJsonNumbers(jk.at("total_base"), kc.totalBase, "total_base");
        checkJsonNumbers(jk.at("total_arquivos"), kc.totalFiles, "total_arquivos");
        check(jk.at("pendencias").size() == kc.findings.size(), "a kind's findings");
        for (std::size_t f = 0; f < kc.findings.size(); ++f) {
            const Finding& finding = kc.findings[f];
            const nlohmann::json& jf = jk.at("pendencias").at(f);
            checkJsonText(jf.at("gravidade"), severityName(finding.severity), "gravidade");
            checkJsonText(jf.at("motivo"), reasonName(finding.reason), "motivo");
            if (finding.code)
                checkJsonText(jf.at("codigo"), *finding.code, "codigo");
            else
                check(jf.at("codigo").is_null(), "a finding without a code has null");
            checkJsonNumbers(jf.at("valores"), finding.values, "valores");
            check(jf.at("contas").size() == finding.accounts.size(), "a finding's accounts");
            for (std::size_t a = 0; a < finding.accounts.size(); ++a) {
                const FindingAccount& account = finding.accounts[a];
                const nlohmann::json& ja = jf.at("contas").at(a);
                checkJsonText(ja.at("chave"), account.key, "chave");
                checkJsonText(ja.at("codigo_conta"), account.accountCode, "codigo_conta");
                checkJsonText(ja.at("descricao"), account.description, "descricao");
                checkJsonNumbers(ja.at("valores"), account.values, "contas.valores");
            }
        }
        check(jk.at("notas").size() == kc.notes.size(), "a kind's notes");
        for (std::size_t i = 0; i < kc.notes.size(); ++i)
            checkJsonText(jk.at("notas").at(i), kc.notes[i], "notas");
    }
    check(j.at("entre_arquivos").size() == c.crossFile.size(), "the JSON has every cross-file row");
    for (std::size_t r = 0; r < c.crossFile.size(); ++r) {
        const CrossFileRow& row = c.crossFile[r];
        const nlohmann::json& jr = j.at("entre_arquivos").at(r);
        checkJsonText(jr.at("coluna"), row.column, "coluna");
        checkJsonNumber(jr.at("despesa"), row.expense, "despesa");
        checkJsonNumber(jr.at("subfuncao"), row.subFunction, "subfuncao");
        // The JSON carries the difference the row computes, so it is checked along with the two
        // amounts it comes from.
        checkJsonNumber(jr.at("diferenca"), row.difference(), "diferenca");
    }
}

// The CSV holds one record per amount. Each kind and column gives two total records, each finding
// a pendencia record per column, each of its accounts a conta record per column, and each
// cross-file row two records. Differences are not written. For example, one kind of two columns
// with one finding and one account gives 4 + 2 + 2 = 8 records after the heading.
void checkConferenceCsv(const Conference& c) {
    const auto records = readCsv(conferenceCsv(c));
    // A broken rule aborts, so the dereferences of records below are reached only when the text
    // was read.
    check(records.has_value(), "the conferência's CSV is valid CSV");
    // The records the file must hold, in its order: text fields, and the value.
    struct Expected {
        std::vector<std::string> fields;
        Cents value;
    };
    std::vector<Expected> expected;
    // Adds one expected record: ten text fields in the file's order, with the eleventh field, the
    // value, kept as an amount.
    const auto add = [&](const std::string& tipo, int year, const char* record, const std::string& severity,
                         const std::string& reason, const std::string& code, const std::string& key,
                         const std::string& account, const std::string& description,
                         const std::string& column, Cents value) {
        expected.push_back(
            {{tipo, std::to_string(year), record, severity, reason, code, key, account, description, column},
             value});
    };
    for (const KindConference& k : c.kinds) {
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            add(kindName(k.kind), k.year, "total_base", "", "", "", "", "", "", k.columns[i], k.totalBase[i]);
            add(kindName(k.kind), k.year, "total_arquivos", "", "", "", "", "", "", k.columns[i],
                k.totalFiles[i]);
        }
        for (const Finding& f : k.findings) {
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                add(kindName(k.kind), k.year, "pendencia", severityName(f.severity), reasonName(f.reason),
                    f.code.value_or(""), "", "", "", k.columns[i], f.values[i]);
            for (const FindingAccount& a : f.accounts)
                for (std::size_t i = 0; i < k.columns.size(); ++i)
                    add(kindName(k.kind), k.year, "conta", severityName(f.severity), reasonName(f.reason),
                        f.code.value_or(""), a.key, a.accountCode, a.description, k.columns[i], a.values[i]);
        }
    }
    for (const CrossFileRow& r : c.crossFile) {
        // A cross-file row has no kind, so its tipo field names which of its two amounts the
        // record holds.
        add("despesa", r.year, "entre_arquivos", "", "", "", "", "", "", r.column, r.expense);
        add("subfuncao", r.year, "entre_arquivos", "", "", "", "", "", "", r.column, r.subFunction);
    }
    // The heading, record 0, is counted here but its fields are not compared.
    check(records->size() == expected.size() + 1, "the CSV has a heading and one record per value");
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const std::vector<std::string>& got = (*records)[r + 1];
        // The size is checked first, so the field indexing below stays within the record.
        check(got.size() == 11, "a record of the CSV has eleven fields", std::to_string(r));
        for (std::size_t f = 0; f < 10; ++f)
            check(got[f] == expected[r].fields[f], "a field of the CSV reads back as written", got[f]);
        // The value field must be centsNumber's text of the amount, compared as text rather than
        // read as a number.
        check(got[10] == centsNumber(expected[r].value), "a value of the CSV is the amount with two decimals",
              got[10]);
    }
}

// The text a person reads: every amount whole, as the files write it (a cut amount is a wrong one).
void checkConferenceText(const Conference& c) {
    // The text is checked only for its amounts, each in the form formatCents gives, and not for
    // its layout.
    const std::string text = conferenceText(c, "Conferência");
    // Any one occurrence that stands alone is enough, and a value that occurs twice is not
    // counted. For example, "1,00" inside "11,00" does not count, because a digit is glued before
    // it, so the search goes on from the next position.
    const auto whole = [&](Cents value, const char* where) {
        const std::string amount = formatCents(value);
        // Somewhere in the text, with no digit or separator glued before or after it.
        for (std::size_t at = text.find(amount); at != std::string::npos; at = text.find(amount, at + 1)) {
            const bool before =
                at > 0 && std::string_view("0123456789.,-").find(text[at - 1]) != std::string_view::npos;
            const std::size_t after = at + amount.size();
            const bool behind = after < text.size() &&
                                std::string_view("0123456789.,").find(text[after]) != std::string_view::npos;
            if (!before && !behind) return;
        }
        broken("every amount of the conferência is written whole in its text",
               std::string(where) + " " + amount);
    };
    for (const KindConference& k : c.kinds) {
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            whole(k.totalBase[i], "total_base");
            whole(k.totalFiles[i], "total_arquivos");
            // The kind's difference for the column is also required in the text, though the CSV
            // does not write it.
            whole(k.difference(i), "diferenca");
        }
        for (const Finding& f : k.findings) {
            for (const Cents v : f.values) whole(v, "pendencia");
            for (const FindingAccount& a : f.accounts)
                for (const Cents v : a.values) whole(v, "conta");
        }
    }
    for (const CrossFileRow& r : c.crossFile) {
        whole(r.expense, "despesa");
        whole(r.subFunction, "subfuncao");
        whole(r.difference(), "diferenca");
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int collectorLine(const std::uint8_t* data, std::size_t size) {
    // The kind comes from the first byte modulo 3, and the bimester from the second, giving 1 to
    // 6.
    Input in(data, size);
    const auto kind = static_cast<CollectorKind>(in.take<std::uint8_t>() % 3);
    const int bimester = in.take<std::uint8_t>() % 6 + 1;

    // The code table as a run reads it: a packet with the rows' texts, loaded.
    MemTable source("cdsDados");
    // At most six rows are built. Each row takes five texts and nine amounts whatever the kind, so
    // that the row's later amounts are read the same way for every kind.
    source.defineFields(codeTableFields());
    std::vector<std::vector<double>> amounts;
    while (!in.atEnd() && source.rowCount() < 6) {
        const std::size_t r = source.appendEmptyRow();
        for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG", "DESCRICAO"})
            source.setValue(r, source.field(field), programText(in.text()));
        std::vector<double> values;
        for (int v = 0; v < 9; ++v) values.push_back(in.take<double>());
        amounts.push_back(std::move(values));
    }
    MemTable codes("cdsDados");
    codes.defineFields(codeTableFields());
    try {
        // The table is written to packet bytes and loaded into a fresh table. The texts checked
        // below are therefore the ones a run would read back, not the ones typed in.
        loadDataPacketFromBytes(codes, dataPacketBytes(source), "fuzz.xml");
    } catch (const AppError& e) {
        broken("a code table written reads back", e.text());
    }
    check(codes.rowCount() == source.rowCount(), "a code table written keeps its rows");

    // A table with a text that cannot stand in a line is refused whole.
    for (std::size_t r = 0; r < codes.rowCount(); ++r)
        for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG"}) {
            // Only the four texts that are placed in the line are checked. DESCRICAO is not, and
            // it is never copied into the staging table. The first faulty text ends the target
            // once its fault has been confirmed.
            const std::string text = asText(codes.value(r, field));
            if (const auto fault = lineTextFault(text)) {
                checkRefusedText(text, *fault);
                return 0;
            }
        }

    // The staging dataset the passes fill from the table's rows.
    MemTable staging("staging");
    staging.defineFields(kind == CollectorKind::Revenue   ? revenueStagingFields()
                         : kind == CollectorKind::Expense ? expenseStagingFields()
                                                          : subFunctionStagingFields());
    // Only the first 9, 7 or 5 of each row's nine amounts are used, filling VALOR1 onward.
    const int valueCount = kind == CollectorKind::Revenue ? 9 : kind == CollectorKind::Expense ? 7 : 5;
    for (std::size_t r = 0; r < codes.rowCount(); ++r) {
        const std::size_t rec = staging.appendEmptyRow();
        for (const char* field : {"TIPO", "CODIGO", "CHAVE", "TAG"})
            staging.setValue(rec, staging.field(field), asText(codes.value(r, field)));
        for (int v = 1; v <= valueCount; ++v)
            staging.setValue(rec, staging.field("VALOR" + std::to_string(v)), amounts[r][v - 1]);
    }

    const std::string bytes = collectorFileBytes(kind, stagingRecordsOf(kind, staging), bimester);
    // Expense files hold two lines besides the record lines. The loop below reads record lines
    // from the first, so the record lines must come first and the two others are not examined.
    const std::size_t fixedLines = kind == CollectorKind::Expense ? 2 : 0;
    // An empty file splits into one empty part, which passes the CR LF check and leaves no lines.
    // That matches a table with no rows only for kinds other than expense.
    std::vector<std::string> lines = split(bytes, "\r\n");
    check(lines.back().empty(), "the file ends with CR LF");
    lines.pop_back();
    check(lines.size() == staging.rowCount() + fixedLines, "one line per record, and no other",
          std::to_string(lines.size()));
    const std::vector<int> numbers = valueItemNumbers(kind, bimester);
    // The lines in CODIGO order: the bytes of the text, equal codes in the table's order.
    std::vector<std::size_t> order(staging.rowCount());
    // The indexes start in table order, so the stable sort keeps equal codes in the order of the
    // table.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return asText(staging.value(a, "CODIGO")) < asText(staging.value(b, "CODIGO"));
    });
    for (std::size_t l = 0; l < order.size(); ++l) {
        const std::string& line = lines[l];
        check(line.find_first_of("\r\n") == std::string::npos, "no line break inside a line", line);
        // A line must hold two leading texts, the value items, CHAVE and TAG, and an empty part
        // after the final ';'. For example, expense in bimester 6 has 7 value items, so 12 parts.
        const std::vector<std::string> items = split(line, ";");
        check(items.size() == numbers.size() + 5 && items.back().empty(),
              "a line has its items, each ended by ';', and nothing else", line);
        const std::size_t r = order[l];
        const std::string codigo = asText(staging.value(r, "CODIGO"));
        // TIPO is expected padded by ZEROS_ESQUERDA to 2. The code is expected through
        // FORMATA_CODIGO_SIOPS for every kind except sub-function, which places it as it stands.
        const std::string texts[] = {
            ZEROS_ESQUERDA(asText(staging.value(r, "TIPO")), 2),
            kind == CollectorKind::SubFunction ? codigo : FORMATA_CODIGO_SIOPS(codigo),
            asText(staging.value(r, "CHAVE")), asText(staging.value(r, "TAG"))};
        // CHAVE and TAG are the two parts before the trailing empty one, wherever the number of
        // value items puts them.
        const std::string placed[] = {items[0], items[1], items[items.size() - 3], items[items.size() - 2]};
        for (int t = 0; t < 4; ++t) {
            // Both directions are checked: the bytes are the Windows-1252 form, and they decode
            // back to the same UTF-8. Texts that could not survive this were refused above.
            check(placed[t] == utf8ToWin1252(texts[t]), "a text item is the table's text in Windows-1252",
                  placed[t]);
            check(win1252ToUtf8(placed[t]) == texts[t], "a text item reads back as the table's text",
                  placed[t]);
        }
        // The item numbered n sits at position 2 + n, after the two leading texts. An item marked
        // -1 must be empty.
        for (std::size_t n = 0; n < numbers.size(); ++n)
            check(numbers[n] < 0 ? items[2 + n].empty() : isValueItem(items[2 + n], numbers[n]),
                  "a value item is V<n>:[>amount<] in its place", items[2 + n]);
    }
    return 0;
}

int mappingImport(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // The first byte picks the import mode, and all the rest of the input is the packet.
    const auto mode = in.take<std::uint8_t>() % 2 ? RelationshipMode::Expense : RelationshipMode::Revenue;
    MemTable file("cdsDADOS");
    try {
        // Bytes that do not load as a packet are simply not a mapping file, so nothing is checked.
        loadDataPacketFromBytes(file, in.rest(), "fuzz.xml");
    } catch (const AppError&) {
        return 0;
    }
    if (file.empty()) return 0;
    std::optional<std::string> refusal;
    try {
        refusal = mappingFileRefusal(file, "fuzz.xml");
    } catch (const AppError& e) {
        // A raise from the check is allowed only when the file lacks one of the two columns the
        // import reads.
        check(file.fieldIndex("CONTA_SIOPS_2016") < 0 || file.fieldIndex("CODIGO") < 0,
              "only a file without one of its columns raises", e.text());
        return 0;
    }
    const int fileCode = file.fieldIndex("CONTA_SIOPS_2016"), fileAccount = file.fieldIndex("CODIGO");
    // The width limit counts UTF-8 characters, not bytes. A code of, for example, kSiopsCodeWidth
    // characters with accents is within it.
    const auto storable = [](const Value& code) {
        return isEmptyCode(code) ||
               (utf8Length(asText(code)) <= kSiopsCodeWidth && !firstOutsideWin1252(asText(code)));
    };
    bool everyCodeStorable = true;
    for (std::size_t r = 0; r < file.rowCount(); ++r)
        everyCodeStorable = everyCodeStorable && storable(file.value(r, fileCode));
    // The refusal must be consistent both ways: a refused file has a code that cannot be stored,
    // and a file accepted here has none.
    if (refusal) {
        check(!refusal->empty(), "a refusal says why");
        check(!everyCodeStorable, "a file is refused only for a code the database cannot take");
        return 0;
    }
    check(everyCodeStorable, "a file with a code the database cannot take is refused");

    // A grid of accounts, some of them coded.
    MemTable grid("grid");
    // The rows include accounts that prefix others, a repeated account (one copy with a code of
    // blanks), accounts already coded, a non-ASCII account and an empty one.
    grid.defineFields({{"CODIGO", FieldType::Text, 30}, {"CONTA_SIOPS_2016", FieldType::Text, 25}});
    for (const auto& [account, code] : std::vector<std::pair<std::string, Value>>{{"1", Value{}},
                                                                                  {"11", std::string("1.1")},
                                                                                  {"111", Value{}},
                                                                                  {"1112", Value{}},
                                                                                  {"1112", std::string("  ")},
                                                                                  {"2", std::string("2")},
                                                                                  {"3.1.90", Value{}},
                                                                                  {"3.1.90.11", Value{}},
                                                                                  {"ção", Value{}},
                                                                                  {"", Value{}}})
        grid.appendRow({account, code});
    // A copy of the grid taken before the import, to tell which rows it changed.
    const MemTable before = grid;
    const CodeRangeIndex index(grid, 0, grid.view());
    // Writes codes into column 1 of the grid and returns its count of codes set.
    const int coded = applyMappingFile(grid, index, 1, mode, file);

    int changed = 0;
    for (std::size_t r = 0; r < grid.rowCount(); ++r) {
        const Value& now = grid.value(r, 1);
        check(storable(now), "every code imported is one the database can take", asText(now));
        // A row rewritten with the value it had is not counted as changed.
        if (now == before.value(r, 1)) continue;
        ++changed;
        const std::string account = asText(grid.value(r, 0));
        // The file row that gave it.
        bool given = false;
        for (std::size_t f = 0; f < file.rowCount() && !given; ++f) {
            const std::string fileAccountText = asText(file.value(f, fileAccount));
            if (isEmptyCode(file.value(f, fileCode)) || fileAccountText.empty()) continue;
            given = asText(now) == asText(file.value(f, fileCode)) &&
                    (mode == RelationshipMode::Revenue ? account == fileAccountText
                                                       : startsWith(account, fileAccountText));
        }
        check(given, "a code imported comes from a file row naming the account", account);
        // Expense only fills codes that were empty before the import.
        if (mode == RelationshipMode::Expense)
            check(isEmptyCode(before.value(r, 1)), "an expense import never changes a code already there",
                  account);
    }
    // The count may exceed the changed rows, since a code written over an equal one counts but
    // changes nothing. For expense the two must agree exactly.
    check(coded >= changed, "the count of codes imported covers every row changed");
    check(mode == RelationshipMode::Revenue || coded == changed, "an expense import counts each row once");
    return 0;
}

int generationSettings(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    GenerationInput typed;
    // The four typed fields keep their raw bytes so that invalid text reaches the refusal check.
    // Only the entity's name is made into program text.
    typed.entity = in.text();
    typed.folder = in.text();
    typed.municipalityCode = in.text();
    typed.version = in.text();
    const std::string entityName = programText(in.text());
    typed.entityName = entityName;
    IniFile ini = IniFile::fromBytes(in.rest());
    // A value of another section, read before saving, later shows whether saving touched it.
    const std::optional<std::string> otherBefore = ini.find("NUVA", "Ano");

    // Fields are trimmed before the check and the save, so every comparison below is against the
    // trimmed text.
    typed = typedFieldsTrimmed(typed);
    if (const auto refusal = typedFieldRefusal(typed)) {
        check(!refusal->message.empty(), "a refusal says why");
        // Only for a text the settings file or the collector files cannot hold as typed.
        bool cannotHold = typed.folder.find('\\') != std::string::npos ||
                          (typed.folder.size() >= 2 && typed.folder[1] == ':');
        for (const std::string* text :
             {&typed.entity, &typed.folder, &typed.municipalityCode, &typed.version}) {
            // Any of the four typed fields is also refused when it is invalid UTF-8, holds a
            // character Windows-1252 lacks, or holds a control byte below 0x20 or 0x7F. The
            // entity's name is not among these fields.
            cannotHold = cannotHold || !isValidUtf8(*text) || firstOutsideWin1252(*text).has_value();
            for (const char c : *text)
                cannotHold = cannotHold || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }
        check(cannotHold, "a typed field is refused only when it cannot be kept as typed", refusal->message);
        return 0;
    }
    putGenerationSettings(
        ini, {typed.entity, typed.entityName, typed.folder, typed.municipalityCode, typed.version});
    // The settings are read back from the bytes written, not from the object in memory, so the
    // check covers the file's encoding.
    const IniFile reread = IniFile::fromBytes(ini.toBytes());
    const GenerationSettings back = generationSettingsFrom(reread);
    check(back.folder == typed.folder, "the folder saved is the folder read back", typed.folder);
    check(back.entity == typed.entity, "the entity saved is the entity read back", typed.entity);
    check(back.municipalityCode == typed.municipalityCode, "the municipality code saved reads back",
          typed.municipalityCode);
    check(back.version == typed.version, "the version saved reads back", typed.version);
    // The entity's name comes from the database and is only shown: line breaks become blanks.
    std::string shown = entityName;
    for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
    // The expected name depends on the encoding the file was read in. A UTF-8 file goes through
    // mixedToUtf8, while any other passes the name through Windows-1252 and back. Either way the
    // name is then trimmed.
    check(back.entityName == trimBlanks(reread.encoding() == IniFile::Encoding::Utf8
                                            ? mixedToUtf8(shown)
                                            : win1252ToUtf8(utf8ToWin1252(shown))),
          "the entity's name reads back", entityName);
    check(reread.find("NUVA", "Ano") == otherBefore, "the settings leave the rest of the file as it was");
    return 0;
}

int commandLine(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // The first byte picks which of the six parsers runs, and up to twelve arguments follow.
    const int which = in.take<std::uint8_t>() % 6;
    std::vector<std::string> args;
    while (!in.atEnd() && args.size() < 12) args.push_back(in.text());
    std::ostringstream out, err;
    switch (which) {
        case 0: {
            const auto global = cli::parseGlobalArguments(args, err);
            // check returns nothing, so the comma operator makes the target return 0 after it.
            if (!global) return check(!err.str().empty(), "a usage fault is said"), 0;
            // The command index may equal the argument count when no command follows the options.
            check(global->command <= args.size(), "the command is among the arguments");
            if (global->help) return 0;
            std::vector<std::string> plain;
            if (global->configDir) plain = {"--config-dir", *global->configDir};
            // Only the config folder and the arguments from the command on are written back. Other
            // global options are not, and must not be needed to give the same reading.
            plain.insert(plain.end(), args.begin() + static_cast<long>(global->command), args.end());
            const auto again = cli::parseGlobalArguments(plain, err);
            check(again && again->configDir == global->configDir && !again->help &&
                      std::vector<std::string>(plain.begin() + static_cast<long>(again->command),
                                               plain.end()) ==
                          std::vector<std::string>(args.begin() + static_cast<long>(global->command),
                                                   args.end()),
                  "global options written back read the same");
            return 0;
        }
        case 1: {
            const auto parsed = cli::parseGerarArguments(args, out, err);
            if (const int* exit = std::get_if<int>(&parsed))
                return checkEndedAtOnce(*exit, out.str(), err.str()), 0;
            const cli::GerarArguments& g = std::get<cli::GerarArguments>(parsed);
            checkRunOptions(g.run);
            // A report must have a name that is not only blanks, and it requires both revenue and
            // expense to be generated.
            check(!g.report || !trimBlanks(*g.report).empty(), "a report has a file name");
            check(!g.report || (g.run.revenue && g.run.expense), "a run that prints generates every file");
            std::vector<std::string> plain = runOptionArguments(g.run);
            addOption(plain, "--ibge", g.municipality);
            addOption(plain, "--versao", g.version);
            addOption(plain, "--saida", g.folder);
            addOption(plain, "--relatorio", g.report);
            checkReadsBack(parsed, plain, cli::parseGerarArguments);
            return 0;
        }
        case 2: {
            const auto parsed = cli::parseConferirArguments(args, out, err);
            if (const int* exit = std::get_if<int>(&parsed))
                return checkEndedAtOnce(*exit, out.str(), err.str()), 0;
            const cli::ConferirArguments& c = std::get<cli::ConferirArguments>(parsed);
            checkRunOptions(c.run);
            // Unlike gerar, conferir always ends with a bimester set.
            check(c.run.bimester.has_value(), "a conferência has its bimester");
            check(c.format == "texto" || c.format == "json" || c.format == "csv", "a format is one of three");
            std::vector<std::string> plain = runOptionArguments(c.run);
            // The format is always written back, so its default is not tested by the second
            // reading.
            plain.insert(plain.end(), {"--formato", c.format});
            checkReadsBack(parsed, plain, cli::parseConferirArguments);
            return 0;
        }
        case 3: {
            const auto parsed = cli::parseDemoArguments(args, out, err);
            if (const int* exit = std::get_if<int>(&parsed))
                return checkEndedAtOnce(*exit, out.str(), err.str()), 0;
            const cli::DemoArguments& d = std::get<cli::DemoArguments>(parsed);
            check(!d.folder.empty() && d.folder[0] != '-', "the demo's folder is named");
            // A scale is optional, but when given it lies from 1 to cli::kLargestDemoScale.
            check(!d.scale || (*d.scale >= 1 && *d.scale <= cli::kLargestDemoScale), "a scale is 1 to 20");
            std::vector<std::string> plain = {d.folder};
            if (d.scale) plain.insert(plain.end(), {"--escala", std::to_string(*d.scale)});
            if (d.overwrite) plain.push_back("--substituir");
            checkReadsBack(parsed, plain, cli::parseDemoArguments);
            return 0;
        }
        case 4: {
            const auto parsed = cli::parseRelacionamentoArguments(args, out, err);
            if (const int* exit = std::get_if<int>(&parsed))
                return checkEndedAtOnce(*exit, out.str(), err.str()), 0;
            const cli::RelacionamentoArguments& r = std::get<cli::RelacionamentoArguments>(parsed);
            using cli::RelationshipAction;
            // A file name goes with exportar and importar and with no other action. The overwrite
            // and simulate options go only with the carry-over, which also never has the
            // following-year flag.
            const bool withFile =
                r.action == RelationshipAction::Export || r.action == RelationshipAction::Import;
            check(withFile == r.file.has_value(), "a mapping file goes with exportar and importar only");
            check(r.action == RelationshipAction::CarryOver || (!r.overwriteDifferent && !r.simulate),
                  "the carry-over's options go with it only");
            check(!(r.following && r.action == RelationshipAction::CarryOver),
                  "the carry-over implies its year");
            check(!(r.acceptOutsideTable && r.action == RelationshipAction::Export),
                  "codes outside the table are accepted only where codes are saved");
            // Indexed by the action's value, so the array must list the names in the order of
            // RelationshipAction.
            static const char* const actions[] = {"automatico", "exportar", "importar",
                                                  "copiar-para-seguinte"};
            std::vector<std::string> plain = {actions[static_cast<int>(r.action)]};
            if (r.file) plain.push_back(*r.file);
            plain.push_back(r.mode == RelationshipMode::Revenue ? "--receita" : "--despesa");
            if (r.following) plain.push_back("--exercicio-seguinte");
            if (r.overwriteDifferent) plain.push_back("--sobrescrever-diferentes");
            if (r.simulate) plain.push_back("--simular");
            if (r.acceptOutsideTable) plain.push_back("--aceitar-codigos-fora-da-tabela");
            checkReadsBack(parsed, plain, cli::parseRelacionamentoArguments);
            return 0;
        }
        default: {
            const auto parsed = cli::parseCaminhoArguments(args, out, err);
            if (const int* exit = std::get_if<int>(&parsed))
                return checkEndedAtOnce(*exit, out.str(), err.str()), 0;
            // Once the parser accepts, caminho returns its arguments unchanged, in order.
            check(std::get<std::vector<std::string>>(parsed) == args, "caminho takes every code as given");
            return 0;
        }
    }
}

int conferenceExport(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // The same conference is written in all three forms and each form is checked against it.
    const Conference c = conferenceFrom(in);
    // The parse failure is reported inside the JSON check. What reaches here is an exception from
    // at() or from a wrong member type.
    try {
        checkConferenceJson(c);
    } catch (const nlohmann::json::exception& e) {
        broken("the conferência's JSON has every member in its place", e.what());
    }
    checkConferenceCsv(c);
    checkConferenceText(c);
    return 0;
}

}  // namespace siops::fuzz

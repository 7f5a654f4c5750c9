/*
 * Turns staging records into the bytes of a collector import file and writes them.
 * collectorFileBytes picks the kind's record vector and item writer, and recordLines writes one
 * line per record through Line, which appends every item to a single output string; the expense
 * file gets two fixed lines after its records. prepareCollectorFile writes those bytes through a
 * SafeFile and prepares it, and writeCollectorFile then commits it. Any AppError from SafeFile in
 * either step is rethrown as CollectorWriteError, whose text adds the close-the-collector advice
 * only when the file is busy.
 */
#include "collector/collector_file.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <vector>

#include "collector/formatting.h"
#include "collector/messages.h"
#include "collector/staging.h"
#include "shell/encoding.h"
#include "shell/safe_file.h"

namespace siops {
namespace {

void checkBimester(int bimester) {
    if (bimester < 1 || bimester > 6) throw otherError(msg::kInvalidBimester + std::to_string(bimester));
}

const char* periodCode(int bimester) {
    static const char* const codes[] = {"_1612", "_1614", "_1601", "_1618", "_1620", "_1602"};
    // Indexes by bimester - 1 with no check of its own: both callers run checkBimester first, so
    // the index is 0..5.
    return codes[bimester - 1];
}

const char* prefixOf(CollectorKind kind) {
    switch (kind) {
        case CollectorKind::Revenue:
            return "EXP_17_M";
        case CollectorKind::Expense:
            return "EXP_18_M";
        case CollectorKind::SubFunction:
            return "EXP_19_M";
    }
    // Reached only by a value outside the three listed kinds; the same holds for suffixOf.
    return "";
}

const char* suffixOf(CollectorKind kind) {
    switch (kind) {
        case CollectorKind::Revenue:
            return "Receita.IMPT";
        case CollectorKind::Expense:
            return "Despesa.IMPT";
        case CollectorKind::SubFunction:
            return "SubFunc.IMPT";
    }
    return "";
}

// One line of the file, item by item.
class Line {
public:
    explicit Line(std::string& out) : out_(out) {}
    void end() { out_ += "\r\n"; }
    // A text item, converted to Windows-1252 here: the file is built in its own bytes.
    Line& item(std::string_view text) {
        // Bytes below 0x80 are the same in UTF-8 and Windows-1252, so an all-ASCII text is copied
        // as is and only other texts go through the conversion.
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            out_ += text;
        else
            out_ += utf8ToWin1252(text);
        // Every item, the last one too, is closed by ';', so an empty item is just ';'.
        out_ += ';';
        return *this;
    }
    Line& empty() { return item({}); }
    template <class Float>
    Line& value(int number, Float amount) {
        out_ += 'V';
        // The item number is written in decimal with one or two digits, so 0..99 come out right: 7
        // gives "V7", 21 gives "V21".
        if (number >= 10) out_ += static_cast<char>('0' + number / 10);
        out_ += static_cast<char>('0' + number % 10);
        out_ += ":[>";
        // For example, value(5, 1234.5) appends "V5:[>1.234,50<];".
        appendMoney(out_, amount);
        out_ += "<];";
        return *this;
    }

private:
    std::string& out_;
};

// The product and quotient are computed in long double, so the product is not rounded to double
// first; the long double appendMoney then formats the extended result.
long double twentyPercent(double v) { return static_cast<long double>(v) * 20 / 100; }

// A value not assigned (NULL in the staging dataset) is written as 0.
double amount(const StagingAmount& v) { return v.value_or(0.0); }

void revenueItems(Line& line, const RevenueRecord& rec, int bimester) {
    const double v1 = amount(rec.orcadaInicial), v2 = amount(rec.orcadaAtual), v3 = amount(rec.realizado),
                 v4 = amount(rec.deducoes), v5 = amount(rec.valor5), v6 = amount(rec.fundeb),
                 v7 = amount(rec.orcadaInicialSeguinte), v8 = amount(rec.valor8);
    // Bimesters 1 and 2 write the eight values V0..V7 in field order.
    if (bimester <= 2) {
        line.value(0, v1).value(1, v2).value(2, v3).value(3, v4).value(4, v5).value(5, v6).value(6, v7);
        line.value(7, v8);
        return;
    }
    // Items 3, 10 and 17 are not written: an empty item holds each place.
    line.value(0, v1).value(1, v5).value(2, v5).empty();
    line.value(4, v4).value(5, twentyPercent(v1)).value(6, v5);
    line.value(7, v2).value(8, v5).value(9, v4).empty();
    line.value(11, v5).value(12, twentyPercent(v2)).value(13, v5);
    line.value(14, v3).value(15, v5).value(16, v4).empty();
    line.value(18, v5).value(19, twentyPercent(v3)).value(20, v5);
    // Only bimester 6 adds a 22nd place, V21, from v7.
    if (bimester == 6) line.value(21, v7);
}

void expenseItems(Line& line, const ExpenseRecord& rec, int bimester) {
    line.value(0, amount(rec.previsaoInicial))
        .value(1, amount(rec.previsaoAtual))
        .value(2, amount(rec.empenhado));
    line.value(3, amount(rec.liquidado)).value(4, amount(rec.pago)).value(5, amount(rec.valor6));
    // Bimester 6 adds V6; every other bimester ends at V5.
    if (bimester == 6) line.value(6, amount(rec.dotacaoSeguinte));
}

void subFunctionItems(Line& line, const SubFunctionRecord& rec, int bimester) {
    line.value(0, amount(rec.previsaoAtual)).value(1, amount(rec.empenhado)).value(2, amount(rec.liquidado));
    line.value(3, amount(rec.pago));
    if (bimester == 6) line.value(4, amount(rec.dotacaoSeguinte));
}

// The lines of one kind's records, in CODIGO order.
template <class Record, class Items>
void recordLines(std::string& out, const std::vector<Record>& records, int bimester, bool formattedCode,
                 Items items) {
    // Visits the records in the index order that codigoOrder returns; the vector itself is const
    // and is not reordered.
    for (const std::size_t r : codigoOrder(records)) {
        const Record& rec = records[r];
        Line line(out);
        // TIPO is padded with zeros to two characters: "8" becomes "08", while a longer text stays
        // as it is.
        line.item(ZEROS_ESQUERDA(rec.tipo, 2));
        // Revenue and expense pass true and get the dotted code; subfunction codes are written as
        // stored.
        line.item(formattedCode ? FORMATA_CODIGO_SIOPS(rec.codigo) : rec.codigo);
        items(line, rec, bimester);
        line.item(rec.chave).item(rec.tag);
        line.end();
    }
}

void expenseFixedLine(std::string& out, const char* code, const char* chave, int bimester) {
    Line line(out);
    line.item("18").item(code);
    // The zero values match expenseItems' count, V0..V5 plus V6 in bimester 6, each written as
    // "0,00".
    for (int n = 0; n <= (bimester == 6 ? 6 : 5); ++n) line.value(n, 0.0);
    line.item(chave).item("#C7");
    line.end();
}

bool isSafeFileNamePart(std::string_view text) {
    // Refuses any separator or ".." anywhere in the text; every other character passes.
    return text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<LineTextFault> lineTextFault(std::string_view text) {
    // The checks run in this order and the first hit is returned, so a text holding both ';' and a
    // line break reports Semicolon.
    if (text.find(';') != std::string_view::npos) return LineTextFault{LineTextFault::Kind::Semicolon, {}};
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return LineTextFault{LineTextFault::Kind::LineBreak, {}};
    if (auto c = firstOutsideWin1252(text))
        return LineTextFault{LineTextFault::Kind::Character, std::move(*c)};
    return std::nullopt;
}

namespace {

std::string collectorWriteText(const AppError& cause) {
    const auto* file = dynamic_cast<const SafeFileError*>(&cause);
    // Only a SafeFileError carries an errno here; EBUSY or ETXTBSY is what selects the extra
    // advice text.
    const bool held = file && (file->error() == EBUSY || file->error() == ETXTBSY);
    return held ? cause.text() + "\r\r" + msg::kCollectorWriteFailed : cause.text();
}

}  // namespace

CollectorWriteError::CollectorWriteError(const AppError& cause)
    : AppError(ErrorKind::Other, collectorWriteText(cause)) {}

std::string collectorFilePath(CollectorKind kind, const std::string& folder,
                              const std::string& municipalityCode, int bimester, const std::string& version) {
    checkBimester(bimester);
    if (!isSafeFileNamePart(municipalityCode)) throw otherError(msg::kMunicipalityCodeUnsafe);
    // For kind Revenue, code "123456", bimester 3 and version "1.2", this gives folder +
    // "EXP_17_M123456_160112_Receita.IMPT".
    return folder + prefixOf(kind) + municipalityCode + periodCode(bimester) + SO_NUMEROS(version) + "_" +
           suffixOf(kind);
}

std::string collectorFileBytes(CollectorKind kind, const StagingRecords& records, int bimester) {
    checkBimester(bimester);
    std::string out;
    // A per-line size estimate that limits reallocation; it does not bound the output.
    out.reserve(records.count(kind) * (kind == CollectorKind::Revenue ? 480 : 200));
    switch (kind) {
        case CollectorKind::Revenue:
            recordLines(out, records.revenue, bimester, true, revenueItems);
            break;
        case CollectorKind::Expense:
            recordLines(out, records.expense, bimester, true, expenseItems);
            // The two fixed lines follow the records. This function writes them even with no
            // expense records, but prepareCollectorFile returns before calling it in that case.
            expenseFixedLine(out, "8.8.88.88.88.88.05", "#L317", bimester);
            expenseFixedLine(out, "8.8.88.88.88.88.06", "#L318", bimester);
            break;
        case CollectorKind::SubFunction:
            recordLines(out, records.subFunction, bimester, false, subFunctionItems);
            break;
    }
    return out;
}

std::unique_ptr<SafeFile> prepareCollectorFile(CollectorKind kind, const StagingRecords& records,
                                               int bimester, const std::string& path, std::string* written) {
    if (records.count(kind) == 0) return nullptr;
    // Built outside the try, so an invalid bimester raises its own error and is not wrapped in
    // CollectorWriteError.
    std::string bytes = collectorFileBytes(kind, records, bimester);
    try {
        auto file = std::make_unique<SafeFile>(path);
        file->write(bytes);
        file->prepare();
        // The bytes are handed back only after prepare has succeeded.
        if (written) *written = std::move(bytes);
        return file;
    } catch (const AppError& e) {
        throw CollectorWriteError(e);
    }
}

bool writeCollectorFile(CollectorKind kind, const StagingRecords& records, int bimester,
                        const std::string& path) {
    const std::unique_ptr<SafeFile> file = prepareCollectorFile(kind, records, bimester, path);
    // Without records no file was created, so there is nothing to commit.
    if (!file) return false;
    try {
        file->commit();
    } catch (const AppError& e) {
        throw CollectorWriteError(e);
    }
    return true;
}

}  // namespace siops

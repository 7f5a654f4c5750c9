#include "collector/collector_file.h"

#include <algorithm>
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
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            out_ += text;
        else
            out_ += utf8ToWin1252(text);
        out_ += ';';
        return *this;
    }
    Line& empty() { return item({}); }
    template <class Float>
    Line& value(int number, Float amount) {
        out_ += 'V';
        if (number >= 10) out_ += static_cast<char>('0' + number / 10);
        out_ += static_cast<char>('0' + number % 10);
        out_ += ":[>";
        appendMoney(out_, amount);
        out_ += "<];";
        return *this;
    }

private:
    std::string& out_;
};

long double twentyPercent(double v) { return static_cast<long double>(v) * 20 / 100; }

// Reads a staging record's fields by their indices, looked up once.
class Record {
public:
    Record(const MemTable& table, int valueCount) : table_(table) {
        tipo_ = table.field("TIPO");
        codigo_ = table.field("CODIGO");
        chave_ = table.field("CHAVE");
        tag_ = table.field("TAG");
        for (int i = 1; i <= valueCount; ++i) values_.push_back(table.field("VALOR" + std::to_string(i)));
    }
    void at(std::size_t row) { row_ = row; }
    std::string tipo() const { return asText(table_.value(row_, tipo_)); }
    std::string codigo() const { return asText(table_.value(row_, codigo_)); }
    std::string chave() const { return asText(table_.value(row_, chave_)); }
    std::string tag() const { return asText(table_.value(row_, tag_)); }
    double valor(int n) const { return asDouble(table_.value(row_, values_.at(n - 1))); }  // NULL reads 0

private:
    const MemTable& table_;
    std::size_t row_ = 0;
    int tipo_, codigo_, chave_, tag_;
    std::vector<int> values_;
};

void revenueItems(Line& line, const Record& rec, int bimester) {
    if (bimester <= 2) {
        for (int n = 0; n <= 7; ++n) line.value(n, rec.valor(n + 1));
        return;
    }
    // Items 3, 10 and 17 are not written: an empty item holds each place.
    line.value(0, rec.valor(1)).value(1, rec.valor(5)).value(2, rec.valor(5)).empty();
    line.value(4, rec.valor(4)).value(5, twentyPercent(rec.valor(1))).value(6, rec.valor(5));
    line.value(7, rec.valor(2)).value(8, rec.valor(5)).value(9, rec.valor(4)).empty();
    line.value(11, rec.valor(5)).value(12, twentyPercent(rec.valor(2))).value(13, rec.valor(5));
    line.value(14, rec.valor(3)).value(15, rec.valor(5)).value(16, rec.valor(4)).empty();
    line.value(18, rec.valor(5)).value(19, twentyPercent(rec.valor(3))).value(20, rec.valor(5));
    if (bimester == 6) line.value(21, rec.valor(7));
}

int valueCountOf(CollectorKind kind) {
    switch (kind) {
        case CollectorKind::Revenue:
            return 9;
        case CollectorKind::Expense:
            return 7;
        case CollectorKind::SubFunction:
            return 5;
    }
    return 0;
}

void expenseFixedLine(std::string& out, const char* code, const char* chave, int bimester) {
    Line line(out);
    line.item("18").item(code);
    for (int n = 0; n <= (bimester == 6 ? 6 : 5); ++n) line.value(n, 0.0);
    line.item(chave).item("#C7");
    line.end();
}

bool isSafeFileNamePart(std::string_view text) {
    return text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<LineTextFault> lineTextFault(std::string_view text) {
    if (text.find(';') != std::string_view::npos) return LineTextFault{LineTextFault::Kind::Semicolon, {}};
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return LineTextFault{LineTextFault::Kind::LineBreak, {}};
    if (auto c = firstOutsideWin1252(text))
        return LineTextFault{LineTextFault::Kind::Character, std::move(*c)};
    return std::nullopt;
}

CollectorWriteError::CollectorWriteError(std::string detail)
    : AppError(ErrorKind::Other, msg::kCollectorWriteFailed), detail_(std::move(detail)) {}

std::string collectorFilePath(CollectorKind kind, const std::string& folder,
                              const std::string& municipalityCode, int bimester, const std::string& version) {
    checkBimester(bimester);
    if (!isSafeFileNamePart(municipalityCode)) throw otherError(msg::kMunicipalityCodeUnsafe);
    return folder + prefixOf(kind) + municipalityCode + periodCode(bimester) + SO_NUMEROS(version) + "_" +
           suffixOf(kind);
}

std::string collectorFileBytes(CollectorKind kind, const MemTable& staging, int bimester) {
    checkBimester(bimester);
    Record rec(staging, valueCountOf(kind));

    const std::vector<std::size_t> order = codigoOrder(staging);

    std::string out;
    out.reserve(staging.rowCount() * (kind == CollectorKind::Revenue ? 480 : 200));
    for (const std::size_t r : order) {
        rec.at(r);
        Line line(out);
        line.item(ZEROS_ESQUERDA(rec.tipo(), 2));
        line.item(kind == CollectorKind::SubFunction ? rec.codigo() : FORMATA_CODIGO_SIOPS(rec.codigo()));
        switch (kind) {
            case CollectorKind::Revenue:
                revenueItems(line, rec, bimester);
                break;
            case CollectorKind::Expense:
                for (int n = 0; n <= 5; ++n) line.value(n, rec.valor(n + 1));
                if (bimester == 6) line.value(6, rec.valor(7));
                break;
            case CollectorKind::SubFunction:
                for (int n = 0; n <= 3; ++n) line.value(n, rec.valor(n + 1));
                if (bimester == 6) line.value(4, rec.valor(5));
                break;
        }
        line.item(rec.chave()).item(rec.tag());
        line.end();
    }
    if (kind == CollectorKind::Expense) {
        expenseFixedLine(out, "8.8.88.88.88.88.05", "#L317", bimester);
        expenseFixedLine(out, "8.8.88.88.88.88.06", "#L318", bimester);
    }
    return out;
}

std::unique_ptr<SafeFile> prepareCollectorFile(CollectorKind kind, const MemTable& staging, int bimester,
                                               const std::string& path) {
    if (staging.empty()) return nullptr;
    const std::string bytes = collectorFileBytes(kind, staging, bimester);
    try {
        auto file = std::make_unique<SafeFile>(path);
        file->write(bytes);
        file->prepare();
        return file;
    } catch (const AppError& e) {
        throw CollectorWriteError(e.text());
    }
}

bool writeCollectorFile(CollectorKind kind, const MemTable& staging, int bimester, const std::string& path) {
    const std::unique_ptr<SafeFile> file = prepareCollectorFile(kind, staging, bimester, path);
    if (!file) return false;
    try {
        file->commit();
    } catch (const AppError& e) {
        throw CollectorWriteError(e.text());
    }
    return true;
}

}  // namespace siops

#include "bimonthly/history/history_format.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "bimonthly/history/messages.h"

namespace siops::history {
namespace {

std::string kindTitle(const std::string& kind) {
    if (kind == msg::kKindRevenue) return msg::kKindRevenueTitle;
    if (kind == msg::kKindExpense) return msg::kKindExpenseTitle;
    return msg::kKindSubFunctionTitle;
}

// The first value column's total of this year's part of the kind: the figure a list shows.
std::optional<Cents> firstTotal(const Manifest& m, const std::string& kind) {
    for (const KindTotals& t : m.totals)
        if (t.kind == kind && t.year == m.year && !t.totals.empty()) return t.totals.front();
    return std::nullopt;
}

std::string padLeft(const std::string& s, std::size_t width) {
    // Widths count characters: the money texts are ASCII.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// A column's three figures on one line: before, after and the difference.
std::string figures(const std::string& column, Cents before, Cents after) {
    return "    " + padRight(column, 4) + padLeft(formatCents(before), 20) + padLeft(formatCents(after), 20) +
           padLeft(formatCents(after - before), 20) + "\n";
}

std::string runLabel(const Manifest& m) {
    if (m.id.empty()) return std::string(msg::kCurrentFiles) + " (" + m.folder + ")";
    return m.id + " (" + localTimeText(m.finished) + ", " + m.user + ")";
}

}  // namespace

std::string entityText(const Manifest& m) {
    return m.entity ? msg::entityNumber(*m.entity) : std::string(msg::kConsolidated);
}

std::string entriesText(const std::vector<Entry>& entries) {
    std::ostringstream out;
    for (const Entry& e : entries) {
        out << e.id << "\n";
        if (!e.manifest) {
            out << "  " << msg::kDamagedPrefix << e.damage << "\n";
            continue;
        }
        const Manifest& m = *e.manifest;
        out << "  " << localTimeText(m.finished) << "  " << m.user << "  " << entityText(m) << "  versão "
            << m.version << "  bimestre " << m.bimester << "  município " << m.municipalityCode << "\n";
        out << " ";
        for (const std::string& kind : {std::string(msg::kKindRevenue), std::string(msg::kKindExpense),
                                        std::string(msg::kKindSubFunction)})
            if (const auto total = firstTotal(m, kind))
                out << " " << kindTitle(kind) << " " << formatCents(*total);
        out << "\n";
        if (!e.damage.empty()) out << "  " << msg::kDamagedPrefix << e.damage << "\n";
    }
    return out.str();
}

std::string entriesJson(const std::vector<Entry>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        out += i ? ",\n  " : "\n  ";
        if (e.usable()) {
            out += manifestJson(*e.manifest, true, 2);
        } else {
            out += "{\"id\": " + jsonString(e.id) + ", \"danificada\": " + jsonString(e.damage) + "}";
        }
    }
    return out + (entries.empty() ? "]\n" : "\n]\n");
}

std::string entriesCsv(const std::vector<Entry>& entries) {
    std::string out =
        "id,fim,usuario,empresa,versao,bimestre,codigo_municipio,receita,despesa,subfuncao,situacao\n";
    for (const Entry& e : entries) {
        out += csvField(e.id);
        if (!e.usable()) {
            out += ",,,,,,,,,," + csvField(std::string(msg::kDamagedPrefix) + e.damage) + "\n";
            continue;
        }
        const Manifest& m = *e.manifest;
        out += "," + csvField(m.finished) + "," + csvField(m.user) + "," +
               (m.entity ? std::to_string(*m.entity) : std::string()) + "," + csvField(m.version) + "," +
               std::to_string(m.bimester) + "," + csvField(m.municipalityCode);
        for (const char* kind : {msg::kKindRevenue, msg::kKindExpense, msg::kKindSubFunction}) {
            const auto total = firstTotal(m, kind);
            out += "," + (total ? centsNumber(*total) : std::string());
        }
        out += ",\n";
    }
    return out;
}

std::string differencesText(const Manifest& from, const Manifest& to, const Differences& d) {
    std::ostringstream out;
    out << "De:   " << runLabel(from) << "\nPara: " << runLabel(to) << "\n";
    if (d.identical) {
        out << msg::kNoDifference << "\n";
        return out.str();
    }
    for (const KindDifference& k : d.kinds) {
        out << "\n" << kindTitle(k.kind) << " - exercício " << k.year << "\n";
        if (!k.lines.empty())
            out << "  Linha                 antes              depois           diferença\n";
        for (const LineDifference& l : k.lines) {
            out << "  " << situationName(l.situation) << "  " << l.code << "\n";
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                if (l.difference[i] != 0 || l.before[i] != 0)
                    out << figures(k.columns[i], l.before[i], l.after[i]);
        }
        bool any = false;
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            if (k.totalBefore[i] == k.totalAfter[i]) continue;
            if (!any) out << "  Total                 antes              depois           diferença\n";
            any = true;
            out << figures(k.columns[i], k.totalBefore[i], k.totalAfter[i]);
        }
        if (k.lines.empty() && !any) out << "  " << msg::kNoDifference << "\n";
    }
    out << "\n"
        << d.changedLines << (d.changedLines == 1 ? " linha" : " linhas") << ", R$ " << formatCents(d.amount)
        << "\n";
    return out.str();
}

std::string differencesJson(const Manifest& from, const Manifest& to, const Differences& d) {
    std::string out = "{\n  \"de\": " + manifestJson(from, true, 2) +
                      ",\n  \"para\": " + manifestJson(to, true, 2) +
                      ",\n  \"identicos\": " + (d.identical ? "true" : "false") + ",\n  \"tipos\": [";
    for (std::size_t ki = 0; ki < d.kinds.size(); ++ki) {
        const KindDifference& k = d.kinds[ki];
        out += (ki ? ",\n    {" : "\n    {");
        out += "\"tipo\": " + jsonString(k.kind) + ", \"exercicio\": " + std::to_string(k.year) +
               ", \"colunas\": [";
        for (std::size_t i = 0; i < k.columns.size(); ++i) out += (i ? ", " : "") + jsonString(k.columns[i]);
        out += "],\n     \"linhas\": [";
        for (std::size_t li = 0; li < k.lines.size(); ++li) {
            const LineDifference& l = k.lines[li];
            out += (li ? ",\n       {" : "\n       {");
            out += "\"codigo\": " + jsonString(l.code) +
                   ", \"situacao\": " + jsonString(situationName(l.situation)) +
                   ", \"antes\": " + jsonNumbers(l.before) + ", \"depois\": " + jsonNumbers(l.after) +
                   ", \"diferenca\": " + jsonNumbers(l.difference) + "}";
        }
        out += k.lines.empty() ? "]" : "\n     ]";
        out += ",\n     \"total_antes\": " + jsonNumbers(k.totalBefore) +
               ", \"total_depois\": " + jsonNumbers(k.totalAfter) + "}";
    }
    out += d.kinds.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string differencesCsv(const Differences& d) {
    std::string out = "tipo,exercicio,codigo,situacao,coluna,antes,depois,diferenca\n";
    for (const KindDifference& k : d.kinds) {
        const std::string head = std::string(k.kind) + "," + std::to_string(k.year) + ",";
        for (const LineDifference& l : k.lines)
            for (std::size_t i = 0; i < k.columns.size(); ++i)
                out += head + csvField(l.code) + "," + situationName(l.situation) + "," + k.columns[i] + "," +
                       centsNumber(l.before[i]) + "," + centsNumber(l.after[i]) + "," +
                       centsNumber(l.difference[i]) + "\n";
        for (std::size_t i = 0; i < k.columns.size(); ++i)
            out += head + "TOTAL,," + k.columns[i] + "," + centsNumber(k.totalBefore[i]) + "," +
                   centsNumber(k.totalAfter[i]) + "," + centsNumber(k.totalAfter[i] - k.totalBefore[i]) +
                   "\n";
    }
    return out;
}

}  // namespace siops::history

// The conferência against the collector files as written, on code tables of unusual shapes: what it
// says is in the files is what the files hold, to the centavo, and what it says is missing is the
// difference.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "collector/collector_file.h"
#include "collector/formatting.h"
#include "fixtures/demo_installation.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// A code table changed into a shape: rows are copied in order, each through `shape`, which appends
// what the row becomes (itself, twice, changed, or with another row before it).
using Shape = std::function<void(const Row& row, int codigo, int tag, size_t index, std::vector<Row>& out)>;

void reshapeTables(const std::string& tableDir, const Shape& shape) {
    for (const auto& entry : fs::directory_iterator(tableDir)) {
        if (entry.path().extension() != ".XML") continue;
        MemTable table;
        loadDataPacket(table, entry.path().string());
        const int codigo = table.field("CODIGO"), tag = table.field("TAG");
        std::vector<Row> rows;
        for (size_t r = 0; r < table.rowCount(); ++r) shape(table.row(r), codigo, tag, r, rows);
        table.clear();
        for (Row& row : rows) table.appendRow(std::move(row));
        saveDataPacket(table, entry.path().string());
    }
}

bool tagged(const Row& row, int tag) { return !trimBlanks(asText(row[tag])).empty(); }

struct ShapeCase {
    const char* name;
    Shape shape;
};

const ShapeCase kShapes[] = {
    {"AsMade", [](const Row& row, int, int, size_t, std::vector<Row>& out) { out.push_back(row); }},
    // A table update that repeats codes: every third row with a TAG twice.
    {"RepeatedRows",
     [](const Row& row, int, int tag, size_t i, std::vector<Row>& out) {
         out.push_back(row);
         if (tagged(row, tag) && i % 3 == 0) out.push_back(row);
     }},
    // A row whose code is the start of the next row's code, before it.
    {"PrefixCodes",
     [](const Row& row, int codigo, int, size_t i, std::vector<Row>& out) {
         const std::string code = asText(row[codigo]);
         if (i % 2 == 0 && code.size() > 3) {
             Row prefix = row;
             prefix[codigo] = code.substr(0, code.size() - 2);
             out.push_back(std::move(prefix));
         }
         out.push_back(row);
     }},
    // A row without a code, among the others.
    {"EmptyCode",
     [](const Row& row, int codigo, int, size_t i, std::vector<Row>& out) {
         if (i == 3) {
             Row empty = row;
             empty[codigo] = std::string();
             out.push_back(std::move(empty));
         }
         out.push_back(row);
     }},
    // Codes written with a blank after them, as a table typed by hand may have them.
    {"TrailingBlanks",
     [](const Row& row, int codigo, int, size_t i, std::vector<Row>& out) {
         Row changed = row;
         if (i % 4 == 1) changed[codigo] = asText(row[codigo]) + " ";
         out.push_back(std::move(changed));
     }},
};

// The amount of an item "V4:[>1.234,56<]" in centavos.
Cents itemCents(const std::string& item) {
    const size_t open = item.find("[>"), close = item.find("<]");
    Cents cents = 0;
    bool negative = false;
    for (size_t i = open + 2; i < close; ++i) {
        if (item[i] == '-') negative = true;
        if (item[i] >= '0' && item[i] <= '9') cents = cents * 10 + (item[i] - '0');
    }
    return negative ? -cents : cents;
}

// The sum of each value item ("V0", "V1", ... "V21") over the lines of a collector file.
std::map<std::string, Cents> itemSums(const std::string& path) {
    std::map<std::string, Cents> sums;
    std::istringstream lines(test::readFile(path));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream items(line);
        for (std::string item; std::getline(items, item, ';');)
            if (const size_t colon = item.find(":[>"); item[0] == 'V' && colon != std::string::npos)
                sums[item.substr(0, colon)] += itemCents(item);
    }
    return sums;
}

// The item of the collector file that carries a column of the conferência, for the bimester; empty
// when the file does not carry it.
std::string itemOf(ConferenceKind kind, const std::string& column, int bimester) {
    static const std::map<std::string, std::string> revenueEarly = {{"ORCADA_INICIAL", "V0"},
                                                                    {"ORCADA_ATUAL", "V1"},
                                                                    {"REALIZADO", "V2"},
                                                                    {"DEDUCOES", "V3"},
                                                                    {"FUNDEB", "V5"}};
    static const std::map<std::string, std::string> revenueLate = {{"ORCADA_INICIAL", "V0"},
                                                                   {"DEDUCOES", "V4"},
                                                                   {"ORCADA_ATUAL", "V7"},
                                                                   {"REALIZADO", "V14"},
                                                                   {"ORCADA_INICIAL_ATUAL", "V21"}};
    static const std::map<std::string, std::string> expense = {{"PREV_INICIAL", "V0"}, {"PREV_ATUAL", "V1"},
                                                               {"EMPENHADO", "V2"},    {"LIQUIDADO", "V3"},
                                                               {"PAGO", "V4"},         {"DOTACAO", "V6"}};
    static const std::map<std::string, std::string> subFunction = {
        {"PREV_ATUAL", "V0"}, {"EMPENHADO", "V1"}, {"LIQUIDADO", "V2"}, {"PAGO", "V3"}, {"DOTACAO", "V4"}};
    const auto& items = kind == ConferenceKind::Revenue   ? (bimester <= 2 ? revenueEarly : revenueLate)
                        : kind == ConferenceKind::Expense ? expense
                                                          : subFunction;
    const auto found = items.find(column);
    return found == items.end() ? std::string() : found->second;
}

CollectorKind collectorKind(ConferenceKind kind) {
    return kind == ConferenceKind::Revenue   ? CollectorKind::Revenue
           : kind == ConferenceKind::Expense ? CollectorKind::Expense
                                             : CollectorKind::SubFunction;
}

class ConferenceShapes : public ::testing::TestWithParam<std::tuple<size_t, int>> {
protected:
    void SetUp() override { dm.initialize(); }

    test::DemoInstallation inst;
    RecordingUserInterface ui;
    test::NoEvents events;
    Tdm dm{ui};
};

TEST_P(ConferenceShapes, TheFilesHoldWhatTheConferenceSaysToTheCentavo) {
    const auto [shapeIndex, bimester] = GetParam();
    reshapeTables(inst.tables(), kShapes[shapeIndex].shape);
    GenerationRun run(dm, ui, events);
    const GenerationInput in = test::demoInput(inst, bimester);
    ASSERT_EQ(run.run(in), RunOutcome::Success) << (ui.messages.empty() ? "" : ui.messages.back().text);
    const Conference afterRun = conferenceOfRun(dm, run.record());
    ConferenceInput alone = ConferenceInput::of(in);
    const Conference walked = CONFERIR(dm, alone);

    ASSERT_EQ(afterRun.kinds.size(), bimester == 6 ? 6u : 3u);
    ASSERT_EQ(walked.kinds.size(), afterRun.kinds.size());
    for (size_t ki = 0; ki < afterRun.kinds.size(); ++ki) {
        const KindConference& k = afterRun.kinds[ki];
        const std::string where = std::string(kindName(k.kind)) + " " + std::to_string(k.year);
        // A run not made reads the same as the run.
        EXPECT_EQ(walked.kinds[ki].totalBase, k.totalBase) << where;
        EXPECT_EQ(walked.kinds[ki].totalFiles, k.totalFiles) << where;
        EXPECT_EQ(walked.kinds[ki].findings.size(), k.findings.size()) << where;

        // "Nos arquivos" is what the collector file holds, column by column.
        const std::string file =
            collectorFilePath(collectorKind(k.kind), in.folder, in.municipalityCode, bimester, in.version);
        const std::map<std::string, Cents> sums = itemSums(file);
        for (size_t c = 0; c < k.columns.size(); ++c) {
            const std::string item = itemOf(k.kind, k.columns[c], bimester);
            if (item.empty()) continue;  // a column this bimester's file does not carry
            EXPECT_EQ(k.totalFiles[c], sums.count(item) ? sums.at(item) : 0) << where << " " << k.columns[c];
        }

        // "Na base" minus "nos arquivos" is the money of the "erro" findings, to the centavo.
        std::vector<Cents> errors(k.columns.size(), 0);
        for (const Finding& f : k.findings) {
            if (f.severity == Severity::Error)
                for (size_t c = 0; c < errors.size(); ++c) errors[c] += f.values[c];
            // No account without an amount behind a finding.
            for (const FindingAccount& a : f.accounts)
                EXPECT_TRUE(std::any_of(a.values.begin(), a.values.end(), [](Cents v) { return v != 0; }))
                    << where << " " << reasonName(f.reason) << " " << a.key;
        }
        EXPECT_EQ(k.differences(), errors) << where;
    }

    // A code the table holds twice is a finding of its own: the money the files hold twice.
    if (std::string(kShapes[shapeIndex].name) == "RepeatedRows") {
        bool repeated = false;
        for (const KindConference& k : afterRun.kinds)
            for (const Finding& f : k.findings)
                if (f.reason == FindingReason::RepeatedTableRow) {
                    repeated = true;
                    EXPECT_EQ(f.severity, Severity::Error);
                    EXPECT_TRUE(
                        std::all_of(f.values.begin(), f.values.end(), [](Cents v) { return v <= 0; }));
                }
        EXPECT_TRUE(repeated);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ConferenceShapes,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kShapes)),
                                            ::testing::Values(1, 6)),
                         [](const auto& info) {
                             return std::string(kShapes[std::get<0>(info.param)].name) + "Bimester" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The same figure reads the same everywhere: the text, the JSON and the CSV of one conferência
// show each total with the same centavos (the demo's amounts have thousandths).
TEST(ConferenceFigures, TextJsonAndCsvShowTheSameCentavos) {
    test::DemoInstallation inst;
    RecordingUserInterface ui;
    Tdm dm{ui};
    dm.initialize();
    ConferenceInput in;
    in.bimesterPosition = 5;
    const Conference c = CONFERIR(dm, in);
    const std::string text = conferenceText(c, "Conferência");
    const std::string json = conferenceJson(c);
    const std::string csv = conferenceCsv(c);
    for (const KindConference& k : c.kinds)
        for (size_t i = 0; i < k.columns.size(); ++i)
            for (const Cents v : {k.totalBase[i], k.totalFiles[i]}) {
                EXPECT_NE(text.find(formatCents(v)), std::string::npos) << formatCents(v);
                EXPECT_NE(json.find(centsNumber(v)), std::string::npos) << centsNumber(v);
                // The difference a person reads is base minus files as shown.
                EXPECT_NE(text.find(formatCents(k.totalBase[i] - k.totalFiles[i])), std::string::npos);
            }
    for (const KindConference& k : c.kinds)
        for (size_t i = 0; i < k.columns.size(); ++i)
            EXPECT_NE(csv.find("," + k.columns[i] + "," + centsNumber(k.totalBase[i]) + "\r\n"),
                      std::string::npos)
                << k.columns[i];
}

}  // namespace
}  // namespace siops

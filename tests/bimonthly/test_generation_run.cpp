/*
 * Exercises GenerationRun end to end on a demo installation. Each test builds a GenerationInput
 * for a bimester, runs it, and checks the outcome and the messages the recording UI received. It
 * also checks the status rows reported through RecordingEvents, the in-memory datasets
 * cdsGERAR_REC, cdsGERAR_DES and cdsGERAR_DES_SUB, the XML staging packets in the data folder and
 * the .IMPT files in the output folder. Revenue figures are worked out independently from the demo
 * model by expectedRevenue and compared field by field. The fixture shares one Tdm, UI and event
 * recorder per test, with the database initialized in SetUp before any run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/formatting.h"
#include "fixtures/demo_installation.h"
#include "shell/data_packet.h"
#include "shell/errors.h"
#include "shell/ini_file.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// One status line as RecordingEvents rebuilds it; count keeps -1 unless a closing state other than
// NothingFound supplies one.
struct Row {
    std::string caption;
    StatusState state = StatusState::Filling;
    int count = -1;
};

// Records the events a run emits: the status rows, how often total progress advanced, the last
// total maximum, the field given focus and how many runs finished.
class RecordingEvents : public GenerationEvents {
public:
    // A Filling state opens a new row and any other state closes the most recent one, so it relies
    // on a Filling call having come first. NothingFound leaves count at -1, which the older-file
    // test checks.
    void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int) override {
        if (state == StatusState::Filling)
            rows.push_back({caption, state});
        else {
            rows.back().state = state;
            if (state != StatusState::NothingFound) rows.back().count = count;
        }
    }
    void passCaption(const std::string&) override {}
    void partProgress(int, int) override {}
    // Only positions above zero count as advances, so a reset to 0 is not counted. A
    // sixth-bimester run gives 6 advances against a maximum of 3.
    void totalProgress(int position, int maximum) override {
        if (position > 0) ++totalAdvances;
        totalMaximum = maximum;
    }
    // Rows hold only what was reported since the last clear.
    void clearStatus() override { rows.clear(); }
    void focus(InputField f) override { focused = f; }
    void runFinished() override { ++finished; }

    std::vector<Row> rows;
    int totalAdvances = 0, totalMaximum = 0, finished = 0;
    std::optional<InputField> focused;
};

// Figures of the model, summed as the queries sum them.
struct Expected {
    // In the assertions below these map to VALOR1, VALOR2, VALOR3, VALOR4 and VALOR6 of the
    // revenue staging record.
    double initial = 0, updated = 0, realized = 0, deductions = 0, fundeb = 0;
};

// Sums the model's revenue per SIOPS code up to the last day of month lastMonth, optionally for
// one entity. Initial is the budget, updated is the budget plus changes in the period, and
// realized is the collections in the period. Deductions are then subtracted into either the
// deductions or the FUNDEB figure.
std::map<std::string, Expected> expectedRevenue(const demo::YearData& y, int lastMonth,
                                                std::optional<int> entity) {
    std::map<std::string, Expected> out;
    for (const auto& a : y.revenue) {
        // Skips accounts whose extra flag is not 'N', accounts whose codre starts with "9510"
        // (rfind at 0 is a starts-with test) and accounts with no SIOPS code.
        if (a.extra != 'N' || a.codre.rfind("9510", 0) == 0 || a.siopsCode.empty()) continue;
        if (entity && a.entity != *entity) continue;
        Expected& e = out[a.siopsCode];
        e.initial += demo::toReais(a.budget);
        e.updated += demo::toReais(a.budget);
        for (const auto& c : a.changes)
            if (c.date.month <= lastMonth) e.updated += demo::toReais(c.value);
        for (const auto& c : a.collections)
            if (c.date.month <= lastMonth) e.realized += demo::toReais(c.value);
    }
    // Each deduction is matched to the first revenue account with the same ficha. It counts only
    // if that account passed the first loop's filters, shown by its code being in out.
    for (const auto& d : y.deductions) {
        const auto acc = std::find_if(y.revenue.begin(), y.revenue.end(),
                                      [&](const auto& a) { return a.ficha == d.ficha; });
        if (acc == y.revenue.end() || acc->extra != 'N' || !out.count(acc->siopsCode)) continue;
        // The entity is checked again here: out may hold the code through another entity's
        // account, so the count test alone does not filter by entity.
        if (entity && acc->entity != *entity) continue;
        // A reference starting with "95" or "97" goes to FUNDEB. The value is subtracted, so a
        // deduction of 100.00 on code X leaves out[X].fundeb at -100.00.
        const bool fundeb = d.codreRef.rfind("95", 0) == 0 || d.codreRef.rfind("97", 0) == 0;
        (fundeb ? out[acc->siopsCode].fundeb : out[acc->siopsCode].deductions) -= demo::toReais(d.value);
    }
    return out;
}

// Each test gets a fresh installation, UI and recorder. SetUp initializes the data module before
// the test body runs generations on it.
class Generation : public ::testing::Test {
protected:
    void SetUp() override { dm.initialize(); }

    std::string out() const { return inst.out(); }
    std::string data() const { return inst.data(); }
    std::string tables() const { return inst.tables(); }

    // The demo input for a bimester; the expected sums use month 2 × bimester as the period's last
    // month, for example 2 for the first and 10 for the fifth.
    GenerationInput input(int bimester) const { return test::demoInput(inst, bimester); }
    RunOutcome run(const GenerationInput& in) { return generation.run(in); }

    // Maps each CODIGO to its row index; emplace keeps the first row when a code repeats.
    static std::map<std::string, size_t> byCode(const MemTable& t) {
        std::map<std::string, size_t> m;
        for (size_t r = 0; r < t.rowCount(); ++r) m.emplace(asText(t.value(r, "CODIGO")), r);
        return m;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : ui.messages) texts.push_back(m.text);
        return texts;
    }

    test::DemoInstallation inst;
    // Refers into inst, which is declared and so constructed before it.
    const demo::Municipality& model = inst.model;
    RecordingUserInterface ui;
    RecordingEvents events;
    // Declaration order matters: dm needs ui, and generation needs dm, ui and events, so these
    // members must stay after those they take.
    Tdm dm{ui};
    GenerationRun generation{dm, ui, events};
};

TEST_F(Generation, FirstBimesterSumsJanuaryAndFebruaryWithTheFirstTables) {
    ASSERT_EQ(run(input(1)), RunOutcome::Success);
    EXPECT_EQ(messages(), std::vector<std::string>{"Arquivos Gerados Com Sucesso!"});
    for (const char* f : {"EXP_17_M221100_1612312_Receita.IMPT", "EXP_18_M221100_1612312_Despesa.IMPT",
                          "EXP_19_M221100_1612312_SubFunc.IMPT"})
        EXPECT_TRUE(fs::exists(out() + f)) << f;

    // Bimester 1 covers January and February, hence lastMonth 2 and all entities.
    const auto expected = expectedRevenue(model.current, 2, std::nullopt);
    const auto got = byCode(generation.cdsGERAR_REC);
    // The convênios code is missing from the first-bimester table: its accounts give no line.
    EXPECT_FALSE(got.count("2421000000"));
    // Checking the model has the code makes the absence above meaningful rather than vacuous.
    EXPECT_TRUE(expected.count("2421000000"));
    int compared = 0;
    for (const auto& [code, e] : expected) {
        if (code == "2421000000") continue;
        ASSERT_TRUE(got.count(code)) << code;
        const size_t r = got.at(code);
        const MemTable& t = generation.cdsGERAR_REC;
        EXPECT_NEAR(asDouble(t.value(r, "VALOR1")), e.initial, 1e-6) << code;
        EXPECT_NEAR(asDouble(t.value(r, "VALOR2")), e.updated, 1e-6) << code;
        EXPECT_NEAR(asDouble(t.value(r, "VALOR3")), e.realized, 1e-6) << code;
        EXPECT_NEAR(asDouble(t.value(r, "VALOR4")), e.deductions, 1e-6) << code;
        EXPECT_NEAR(asDouble(t.value(r, "VALOR6")), e.fundeb, 1e-6) << code;
        // Outside the sixth bimester the revenue record leaves VALOR5 and the following-year
        // VALOR7 empty.
        EXPECT_TRUE(isNull(t.value(r, "VALOR5")));
        EXPECT_TRUE(isNull(t.value(r, "VALOR7")));
        ++compared;
    }
    // Guards against a comparison that passes because few codes matched.
    EXPECT_GT(compared, 20);
    // One status row per kind, each advancing total progress once.
    EXPECT_EQ(events.rows.size(), 3u);
    EXPECT_EQ(events.totalAdvances, 3);
}

TEST_F(Generation, FifthBimesterHasNoFollowingYearPass) {
    ASSERT_EQ(run(input(5)), RunOutcome::Success);
    ASSERT_EQ(events.rows.size(), 3u);
    for (const auto* t : {&generation.cdsGERAR_REC, &generation.cdsGERAR_DES})
        for (size_t r = 0; r < t->rowCount(); ++r) EXPECT_TRUE(isNull(t->value(r, "VALOR7")));
    EXPECT_TRUE(fs::exists(out() + "EXP_17_M221100_1620312_Receita.IMPT"));
    // The plain staging files are the empty packets the passes started with.
    MemTable plain;
    loadDataPacket(plain, data() + "IMPORTAR_RECEITA_SIOPS.XML");
    EXPECT_EQ(plain.rowCount(), 0u);
    // The fifth bimester covers months 1 to 10.
    const auto expected = expectedRevenue(model.current, 10, std::nullopt);
    const auto got = byCode(generation.cdsGERAR_REC);
    EXPECT_NEAR(asDouble(generation.cdsGERAR_REC.value(got.at("1112020000"), "VALOR3")),
                expected.at("1112020000").realized, 1e-6);
}

TEST_F(Generation, SixthBimesterAddsTheFollowingYearsBudget) {
    ASSERT_EQ(run(input(6)), RunOutcome::Success);
    // Six rows: each kind once for the bimester and once for the following year, in that order per
    // kind.
    ASSERT_EQ(events.rows.size(), 6u);
    EXPECT_EQ(events.rows[0].caption, "Receita da Administração Direta - Bimestral - Exercicio 2016");
    EXPECT_EQ(events.rows[1].caption, "Receita da Administração Direta - Exercicio 2017");
    EXPECT_EQ(events.rows[5].caption, "Despeas da Administração Direta - Por SubFunção - Exercicio 2017");
    for (const auto& r : events.rows) EXPECT_EQ(r.state, StatusState::Generated) << r.caption;
    EXPECT_EQ(events.totalAdvances, 6);
    // The maximum stays at 3 while both passes of each kind advance, giving 6 advances.
    EXPECT_EQ(events.totalMaximum, 3);

    // "_BIM" files hold the bimester alone; the plain ones add the following year's field.
    MemTable bim, plain;
    loadDataPacket(bim, data() + "IMPORTAR_RECEITA_SIOPS_BIM.XML");
    loadDataPacket(plain, data() + "IMPORTAR_RECEITA_SIOPS.XML");
    for (size_t r = 0; r < bim.rowCount(); ++r) EXPECT_TRUE(isNull(bim.value(r, "VALOR7")));
    const auto plainRows = byCode(plain);
    ASSERT_TRUE(plainRows.count("1112020000"));
    double budget2017 = 0;
    // The following-year budget is summed over every 'N' account of the code, as the plain file's
    // VALOR7 holds the sum.
    for (const auto& a : model.following.revenue)
        if (a.siopsCode == "1112020000" && a.extra == 'N') budget2017 += demo::toReais(a.budget);
    EXPECT_NEAR(asDouble(plain.value(plainRows.at("1112020000"), "VALOR7")), budget2017, 1e-6);

    // A code of the following year only: TIPO, CODIGO, CHAVE, TAG and the following year's field.
    for (const auto& [table, code, field] : {std::tuple{&generation.cdsGERAR_REC, "1721334000", "VALOR7"},
                                             std::tuple{&generation.cdsGERAR_DES, "33909300", "VALOR7"},
                                             std::tuple{&generation.cdsGERAR_DES_SUB, "128", "VALOR5"}}) {
        const auto rows = byCode(*table);
        ASSERT_TRUE(rows.count(code)) << code;
        const size_t r = rows.at(code);
        EXPECT_GT(asDouble(table->value(r, field)), 0) << code;
        EXPECT_TRUE(isNull(table->value(r, "VALOR1"))) << code;
        EXPECT_FALSE(asText(table->value(r, "TAG")).empty());
    }
    // For this eight-character code CATEC holds the code itself.
    EXPECT_EQ(asText(generation.cdsGERAR_DES.value(byCode(generation.cdsGERAR_DES).at("33909300"), "CATEC")),
              "33909300");
    // Three output files even though six passes ran.
    EXPECT_EQ(generation.filesWritten().size(), 3u);
}

TEST_F(Generation, OneEntityAgainstConsolidatedFigures) {
    GenerationInput in = input(3);
    in.entity = "2";
    ASSERT_EQ(run(in), RunOutcome::Success);
    // Entity 2 over bimester 3, so months 1 to 6.
    const auto expected = expectedRevenue(model.current, 6, 2);
    const auto got = byCode(generation.cdsGERAR_REC);
    for (const auto& [code, e] : expected) {
        // Codes with neither budget nor collections for this entity are skipped, as no row is
        // asserted for them.
        if (e.initial == 0 && e.realized == 0) continue;
        ASSERT_TRUE(got.count(code)) << code;
        EXPECT_NEAR(asDouble(generation.cdsGERAR_REC.value(got.at(code), "VALOR3")), e.realized, 1e-6)
            << code;
        EXPECT_NEAR(asDouble(generation.cdsGERAR_REC.value(got.at(code), "VALOR6")), e.fundeb, 1e-6) << code;
    }
    const size_t entityRows = generation.cdsGERAR_REC.rowCount();
    in.entity = "";
    ASSERT_EQ(run(in), RunOutcome::Success);
    // Consolidated covers every entity, so it must yield more revenue rows than entity 2 alone.
    EXPECT_GT(generation.cdsGERAR_REC.rowCount(), entityRows);
    // The settings keep what the run was given.
    const IniFile ini = IniFile::load(data() + "SIOPSNUVA.INI");
    EXPECT_EQ(ini.value("SIOPS", "EMPRESA"), "");
    EXPECT_EQ(ini.value("SIOPS", "IBGE"), "221100");
    EXPECT_EQ(ini.value("SIOPS", "VERSAO"), "3.1.2");
}

TEST_F(Generation, UncheckedKindsProduceNothing) {
    GenerationInput in = input(2);
    in.expense = false;
    ASSERT_EQ(run(in), RunOutcome::Success);
    // With expense off only the revenue file appears; both expense-side files are absent.
    EXPECT_TRUE(fs::exists(out() + "EXP_17_M221100_1614312_Receita.IMPT"));
    EXPECT_FALSE(fs::exists(out() + "EXP_18_M221100_1614312_Despesa.IMPT"));
    EXPECT_FALSE(fs::exists(out() + "EXP_19_M221100_1614312_SubFunc.IMPT"));
    in.expense = true;
    in.revenue = false;
    // The revenue file from the first run is removed so its absence after the second run shows
    // that run did not write it.
    fs::remove(out() + "EXP_17_M221100_1614312_Receita.IMPT");
    ASSERT_EQ(run(in), RunOutcome::Success);
    EXPECT_FALSE(fs::exists(out() + "EXP_17_M221100_1614312_Receita.IMPT"));
    EXPECT_TRUE(fs::exists(out() + "EXP_18_M221100_1614312_Despesa.IMPT"));
    EXPECT_TRUE(fs::exists(out() + "EXP_19_M221100_1614312_SubFunc.IMPT"));
}

// Each refusal: its message, the field it sends the user to, and what it leaves behind.
TEST_F(Generation, RefusalsShowTheirMessageAndLeaveOnlyWhatTheySay) {
    // settingsWritten is true where the refusal comes after the settings are saved (an empty code
    // or version). It is false for an unchosen bimester, a malformed code or a blank folder, which
    // are refused before saving.
    struct Case {
        const char* name;
        std::function<void(GenerationInput&)> change;
        std::string message;
        std::optional<InputField> field;
        bool settingsWritten;
    };
    const std::vector<Case> cases = {
        {"no bimester", [](GenerationInput& in) { in.bimesterPosition = -1; },
         "Escolha o Bimestre de Referência !", InputField::Bimester, false},
        {"no municipality code", [](GenerationInput& in) { in.municipalityCode = "  "; },
         "Informe o Código do Municípo, Antes de Gerar o Arquivo!", InputField::MunicipalityCode, true},
        {"version without digits", [](GenerationInput& in) { in.version = "v."; },
         "Informe o Número da Versão do Coletor do SIOPS, Antes de Gerar o Arquivo!", InputField::Version,
         true},
        {"both empty: the municipality first",
         [](GenerationInput& in) {
             in.municipalityCode = "";
             in.version = "";
         },
         "Informe o Código do Municípo, Antes de Gerar o Arquivo!", InputField::MunicipalityCode, true},
        // The collector refuses file names with any other code: refused before it is saved.
        {"municipality code with a letter", [](GenerationInput& in) { in.municipalityCode = "22110X"; },
         "O Código do Município \"22110X\" não está na forma que o SIOPS aceita: informe os seis dígitos do "
         "código do IBGE, sem o dígito verificador (por exemplo, 221100).",
         InputField::MunicipalityCode, false},
        {"municipality code with its check digit",
         [](GenerationInput& in) { in.municipalityCode = "2211001"; }, msg::municipalityCodeForm("2211001"),
         InputField::MunicipalityCode, false},
        {"municipality code of five digits", [](GenerationInput& in) { in.municipalityCode = "22110"; },
         msg::municipalityCodeForm("22110"), InputField::MunicipalityCode, false},
        {"no output folder", [](GenerationInput& in) { in.folder = " "; }, msg::kOutputFolderNotGiven,
         InputField::Folder, false},
    };
    // Each case starts from no settings file, no messages and no focus, so what it leaves is its
    // own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data() + "SIOPSNUVA.INI");
        ui.messages.clear();
        events.focused.reset();
        GenerationInput in = input(4);
        c.change(in);
        EXPECT_EQ(run(in), RunOutcome::Refused);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(events.focused, c.field);
        EXPECT_EQ(fs::exists(data() + "SIOPSNUVA.INI"), c.settingsWritten);
        // No refusal writes an output file or a revenue staging packet, and none leaves the run
        // marked as running.
        EXPECT_TRUE(fs::is_empty(out()));
        EXPECT_FALSE(fs::exists(data() + "IMPORTAR_RECEITA_SIOPS.XML"));
        EXPECT_FALSE(generation.running());
    }
}

TEST_F(Generation, AYearOtherThan2016IsRefusedAfterTheSettingsAreWritten) {
    {
        // Moving the installation's year off 2016 makes the run refuse it, after the settings are
        // written.
        fb::Transaction tr(dm.Conexao.connection());
        fb::execute(tr, "UPDATE CADCLI SET MEXER = '2015'");
        tr.commit();
    }
    EXPECT_EQ(run(input(1)), RunOutcome::Refused);
    EXPECT_EQ(messages(), std::vector<std::string>{"Não Disponivel para o Exercício 2015 !"});
    EXPECT_TRUE(fs::exists(data() + "SIOPSNUVA.INI"));
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(Generation, NothingRelatedIsRefused) {
    {
        fb::Transaction tr(dm.Conexao.connection());
        // With no category related to a 2016 SIOPS account, the expense pre-check refuses; only
        // the message's start is compared.
        fb::execute(tr, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL");
        tr.commit();
    }
    EXPECT_EQ(run(input(1)), RunOutcome::Refused);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Nenhuma Conta de Despesa foi Relacionada!", 0), 0u);
    GenerationInput in = input(1);
    // With expense off the same data succeeds, showing the refusal came from the expense check
    // alone.
    in.expense = false;  // the expense pre-check is not run then
    ui.messages.clear();
    EXPECT_EQ(run(in), RunOutcome::Success);
    {
        fb::Transaction tr(dm.Conexao.connection());
        // Unrelating the revenue accounts as well makes the revenue check refuse the expense-free
        // run.
        fb::execute(tr, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL");
        tr.commit();
    }
    ui.messages.clear();
    EXPECT_EQ(run(in), RunOutcome::Refused);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Nenhuma Conta de Receita foi Relacionada! Acesse o Menu Relacionamento das Tabelas!"});
}

// The kinds done before the missing table are not put in place: a set is the files of one run.
TEST_F(Generation, AMissingCodeTableStopsTheRunWithNoFileWritten) {
    // The expense code table for the period is hidden, so the revenue kind done before it is not
    // put in place either.
    fs::rename(tables() + "SIOPS_DESPESA_2016.XML", tables() + "away.xml");
    EXPECT_EQ(run(input(3)), RunOutcome::Stopped);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Arquivo de Parametro Não Encontrado!\r\nFaça uma Atualização do "
                                       "Módulo \"Arquivos Auxiliares (Tabdef)\"\r\r" +
                                       std::string(msg::kNoFileOfThisRun)});
    EXPECT_TRUE(fs::is_empty(out()));
    // A stopped run still reports that it finished, exactly once.
    EXPECT_EQ(events.finished, 1);
}

TEST_F(Generation, SixthBimesterTestsThePlainSubFunctionTableAndLoadsItsVariant) {
    // The plain table present, the variant missing: the test passes and the load fails.
    fs::rename(tables() + "SIOPS_DESPESA_SUB_2016_6.XML", tables() + "away.xml");
    // A failing load throws instead of returning an outcome; the run still clears its running
    // state and keeps a note for after the failure.
    EXPECT_THROW(run(input(6)), AppError);
    EXPECT_TRUE(fs::is_empty(out()));
    EXPECT_EQ(generation.noteAfterFailure(), msg::kNoFileOfThisRun);
    EXPECT_FALSE(generation.running());
    // The variant present, the plain one missing: the existence test refuses.
    fs::rename(tables() + "away.xml", tables() + "SIOPS_DESPESA_SUB_2016_6.XML");
    fs::rename(tables() + "SIOPS_DESPESA_SUB_2016.XML", tables() + "away.xml");
    ui.messages.clear();
    // With the plain sub-function table missing, the existence test stops the run with one
    // message.
    EXPECT_EQ(run(input(6)), RunOutcome::Stopped);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(Generation, AMissingFollowingYearEndsTheSixthBimesterSilently) {
    // Removing the following year's database makes the sixth bimester abort with SilentAbort and
    // show no message.
    fs::rename(inst.followingDatabase(), inst.root() + "away.fdb");
    EXPECT_THROW(run(input(6)), SilentAbort);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(events.rows.size(), 2u);
    EXPECT_EQ(events.rows[0].state, StatusState::Generated);
    // The first kind's bimester pass completed and wrote its _BIM staging file, but no output file
    // was put in place.
    EXPECT_EQ(events.rows[1].state, StatusState::Filling);  // the following-year row stays open
    EXPECT_TRUE(fs::exists(data() + "IMPORTAR_RECEITA_SIOPS_BIM.XML"));
    EXPECT_TRUE(fs::is_empty(out()));
    EXPECT_FALSE(generation.running());
}

TEST_F(Generation, EntityOrYearThatIsNotANumberEndsWithTheConversionError) {
    // Each entity text is not a number, whatever it contains, so the run throws a Conversion
    // AppError. FAIL marks a run that returns instead.
    for (const char* entity : {"1 OR 1=1", "1; DROP TABLE RECDIS", "abc"}) {
        GenerationInput in = input(1);
        in.entity = entity;
        try {
            run(in);
            FAIL() << entity;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Conversion) << entity;
        }
    }
    EXPECT_TRUE(fs::is_empty(out()));
}

// The entity is checked where the run checks its inputs: after the bimester check and after the
// settings are written, so the window keeps what was typed and an unchosen bimester is said first.
TEST_F(Generation, AnEntityThatIsNotANumberIsRefusedAfterTheBimesterCheckAndTheSettingsWrite) {
    GenerationInput in = input(1);
    in.entity = "abc";
    // An unchosen bimester is reported before the entity is looked at, and nothing is saved.
    in.bimesterPosition = -1;
    EXPECT_EQ(run(in), RunOutcome::Refused);
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kChooseBimester});
    EXPECT_FALSE(fs::exists(data() + "SIOPSNUVA.INI"));

    // With a bimester chosen the conversion error is raised after saving, so the settings keep the
    // typed "abc".
    in.bimesterPosition = 0;
    EXPECT_THROW(run(in), AppError);
    EXPECT_EQ(loadGenerationSettings().entity, "abc");
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(Generation, AMunicipalityCodeThatLeavesTheFolderIsRefusedBeforeAnythingIsWritten) {
    GenerationInput in = input(1);
    // A code with path characters fails the six-digit form check, so nothing is written anywhere.
    in.municipalityCode = "../221100";
    EXPECT_EQ(run(in), RunOutcome::Refused);
    EXPECT_EQ(messages(), std::vector<std::string>{msg::municipalityCodeForm("../221100")});
    EXPECT_EQ(events.focused, InputField::MunicipalityCode);
    EXPECT_TRUE(fs::is_empty(out()));
    EXPECT_FALSE(fs::exists(data() + "SIOPSNUVA.INI"));
    EXPECT_FALSE(fs::exists(data() + "IMPORTAR_RECEITA_SIOPS_BIM.XML"));
}

TEST_F(Generation, AKindThatFindsNothingLeavesAnOlderCollectorFileAlone) {
    {
        // No health line under a sub-function of the code table.
        fb::Transaction tr(dm.Conexao.connection());
        // Moving every health line to sub-function 999 leaves the sub-function pass with nothing
        // that matches the code table.
        fb::execute(tr, "UPDATE DESDIS SET SUBFUNCAO = '999' WHERE FUNCAO = '10'");
        tr.commit();
    }
    // A collector file from an earlier run, which the empty pass must neither overwrite nor
    // remove.
    const std::string older = out() + "EXP_19_M221100_1601312_SubFunc.IMPT";
    test::writeFile(older, "older run\r\n");
    GenerationInput in = input(3);
    in.revenue = false;
    EXPECT_EQ(run(in), RunOutcome::Success);
    ASSERT_EQ(events.rows.size(), 2u);
    // Revenue is off, so row 0 is expense and row 1 the sub-function kind that found nothing.
    EXPECT_EQ(events.rows[1].state, StatusState::NothingFound);
    EXPECT_EQ(events.rows[1].count, -1);  // no count for an empty pass
    EXPECT_EQ(test::readFile(older), "older run\r\n");
    // The run's end names it as not this run's.
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(msg::kSuccess) + "\r\r" + msg::kEarlierFiles +
                                                   "\r  " + older});
    EXPECT_EQ(generation.earlierFiles(), std::vector<std::string>{older});
    MemTable staging;
    loadDataPacket(staging, data() + "IMPORTAR_DESPESA_SUB_SIOPS_BIM.XML");
    // The sub-function staging packet is still written, with no rows, while the expense file of
    // the same run exists.
    EXPECT_EQ(staging.rowCount(), 0u);
    EXPECT_TRUE(fs::exists(out() + "EXP_18_M221100_1601312_Despesa.IMPT"));
}

}  // namespace
}  // namespace siops

// The relationship editor's undo history: each user operation one step, the saved (clean) state and
// the questions that follow it, and the codes the database column cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "editor_fixture.h"
#include "relationship/code_table.h"
#include "relationship/messages.h"
#include "relationship/relationship_model.h"
#include "shell/data_packet.h"

namespace siops {
namespace {

using namespace test::editor_names;

class Undo : public test::EditorFixture {
public:
    // The codes of the active tab, in the grid's order.
    static std::vector<Code> codes(const RelationshipModel& m) {
        std::vector<Code> out;
        for (std::size_t p = 0; p < m.rowCount(m.activeTab()); ++p) {
            const Value& v = m.cellValue(m.activeTab(), p, 0);
            out.push_back(isNull(v) ? Code() : Code(asText(v)));
        }
        return out;
    }

    // A mapping file of (CONTA_SIOPS_2016, CODIGO) rows.
    std::string mappingFile(const std::vector<std::pair<std::string, std::string>>& rows) {
        MemTable t("cdsDADOS");
        t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CODIGO", FieldType::Text, 30}});
        for (const auto& [code, account] : rows) t.appendRow({code, account});
        const std::string path = files.str() + "mapa.xml";
        saveDataPacket(t, path);
        return path;
    }

    test::TempDir files;
};

// Each kind of edit is one step: one undo brings every row it changed back (and they stop being
// pending changes), one redo brings them all again, and the redone state is what a save writes.
TEST_F(Undo, EachEditIsOneStepUndoneAndRedoneWhole) {
    struct Case {
        const char* name;
        RelationshipMode mode;
        const char* caption;
        std::size_t rowsAtLeast;                              // rows the one step changes
        const char* prepare;                                  // on the current year's database, or nullptr
        std::function<void(Undo&, RelationshipModel&)> edit;  // on the current year's tab
    };
    const Case cases[] = {
        {"a typed code", Revenue, msg::kEditTypedCode, 1, nullptr,
         [](Undo&, RelationshipModel& m) { setCode(m, Current, "132900000001", "1329010000"); }},
        {"a code chosen with F2, with its empty sub-accounts", Revenue, msg::kEditPickedCode, 2,
         "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '1112020000'",
         [](Undo&, RelationshipModel& m) {
             ASSERT_TRUE(m.locateAccount(Current, "1112020000"));
             test::ChoosingPicker picker;
             picker.choose = "1112043100";
             ASSERT_TRUE(m.relateCurrentRow(picker));
         }},
        {"a cleared code", Expense, msg::kClearField, 1, nullptr,
         [](Undo&, RelationshipModel& m) {
             ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
             m.clearCurrentCode();
         }},
        {"the automatic relationship", Revenue, msg::kEditAutomatic, 2,
         "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'",
         [](Undo&, RelationshipModel& m) { ASSERT_TRUE(m.automaticRelationship().ran); }},
        {"a revenue mapping import (replaces codes)", Revenue, msg::kEditImport, 3,
         "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '1112020000'",
         [](Undo& f, RelationshipModel& m) {
             const std::string path = f.mappingFile({{"1112043100", "1112020000"},
                                                     {"1112043100", "111202000001"},
                                                     {"1325000000", "132900000001"}});
             ASSERT_EQ(m.importMapping(path).status, ImportStatus::Imported);
         }},
        {"an expense mapping import (fills sub-categories)", Expense, msg::kEditImport, 2,
         "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL WHERE CATEC STARTING WITH '3.3.90.30'",
         [](Undo& f, RelationshipModel& m) {
             ASSERT_EQ(m.importMapping(f.mappingFile({{"33903000", "3.3.90.30"}})).status,
                       ImportStatus::Imported);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) inst.execute(2016, c.prepare);
        RelationshipModel& m = open(c.mode);
        const std::vector<Code> stored = codes(m);
        EXPECT_TRUE(m.isClean());
        EXPECT_FALSE(m.canUndo());
        EXPECT_EQ(m.undoCaption(), "");

        c.edit(*this, m);
        const std::vector<Code> edited = codes(m);
        std::size_t changed = 0, first = edited.size();
        for (std::size_t p = 0; p < edited.size(); ++p)
            if (edited[p] != stored[p]) {
                ++changed;
                first = std::min(first, p);
            }
        ASSERT_GE(changed, c.rowsAtLeast);
        EXPECT_FALSE(m.isClean());
        EXPECT_EQ(m.undoCaption(), c.caption);
        EXPECT_FALSE(m.canRedo());

        ASSERT_TRUE(m.undo());
        EXPECT_EQ(codes(m), stored);
        EXPECT_FALSE(m.hasPendingChanges(Current));
        EXPECT_TRUE(m.isClean());
        EXPECT_FALSE(m.canUndo());  // the whole operation was one step
        EXPECT_EQ(m.redoCaption(), c.caption);
        EXPECT_EQ(m.cursor(Current), first);  // on the first row undone

        ASSERT_TRUE(m.redo());
        EXPECT_EQ(codes(m), edited);
        EXPECT_EQ(m.table(Current).pendingRows().size(), changed);
        EXPECT_FALSE(m.isClean());
        EXPECT_FALSE(m.canRedo());
        EXPECT_EQ(m.undoCaption(), c.caption);

        ASSERT_TRUE(m.save().saved);
        EXPECT_TRUE(m.isClean());
        EXPECT_EQ(codes(open(c.mode)), edited);  // what the database holds now
    }
}

TEST_F(Undo, UndoingBackToTheSavedStateLeavesNothingToAsk) {
    RelationshipModel& m = open(Expense);
    setCode(m, Current, "3.1.90.04", "33900401");
    ASSERT_TRUE(m.save().saved);
    EXPECT_TRUE(m.isClean());
    EXPECT_FALSE(m.hasPendingChanges(Current));
    EXPECT_TRUE(m.canUndo());  // the save keeps the history
    const std::vector<Code> saved = codes(m);

    setCode(m, Current, "3.3.90.30", "33903001");
    EXPECT_FALSE(m.isClean());
    ASSERT_TRUE(m.undo());
    EXPECT_TRUE(m.isClean());
    EXPECT_FALSE(m.hasPendingChanges(Current));
    EXPECT_EQ(codes(m), saved);
    EXPECT_TRUE(m.close());
    EXPECT_TRUE(ui.questions.empty());

    // Undone past the save: the saved code is a change again, and asked about.
    ASSERT_TRUE(m.undo());
    EXPECT_FALSE(m.isClean());
    EXPECT_EQ(m.table(Current).pendingRows().size(), 1u);
    ui.answer = false;
    EXPECT_TRUE(m.close());
    EXPECT_EQ(ui.questions.size(), 1u);

    // Redone to the save: clean again; one more step: not clean.
    ASSERT_TRUE(m.redo());
    EXPECT_TRUE(m.isClean());
    EXPECT_FALSE(m.hasPendingChanges(Current));
    ASSERT_TRUE(m.redo());
    EXPECT_FALSE(m.isClean());

    // Back at the saved state, switching tabs asks nothing; a tab entered afresh has no history.
    ASSERT_TRUE(m.undo());
    ASSERT_TRUE(m.switchTab(Following));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_FALSE(m.canUndo());
    EXPECT_FALSE(m.canRedo());
    ASSERT_TRUE(m.switchTab(Current));
    EXPECT_FALSE(m.canUndo());
    EXPECT_TRUE(m.isClean());
    EXPECT_EQ(codes(m), saved);
}

TEST_F(Undo, ANewEditDropsWhatCouldBeRedoneAndTheSavedStateWithIt) {
    RelationshipModel& m = open(Expense);
    setCode(m, Current, "3.1.90.04", "33900401");
    ASSERT_TRUE(m.save().saved);
    const std::vector<Code> saved = codes(m);
    ASSERT_TRUE(m.undo());
    EXPECT_TRUE(m.canRedo());

    setCode(m, Current, "3.3.90.30", "33903001");
    EXPECT_FALSE(m.canRedo());
    EXPECT_FALSE(m.redo());
    EXPECT_EQ(m.redoCaption(), "");

    // The saved state was the step dropped: no undo reaches it now.
    ASSERT_TRUE(m.undo());
    EXPECT_FALSE(m.canUndo());
    EXPECT_FALSE(m.isClean());
    EXPECT_TRUE(m.hasPendingChanges(Current));
    EXPECT_NE(codes(m), saved);
    ui.answer = false;
    EXPECT_TRUE(m.close());
    EXPECT_EQ(ui.questions.size(), 1u);
}

TEST_F(Undo, AnOperationThatChangesNothingIsNoStep) {
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'");
    RelationshipModel& m = open(Revenue);
    ASSERT_TRUE(m.automaticRelationship().ran);
    ASSERT_TRUE(m.canUndo());
    EXPECT_EQ(m.automaticRelationship().accountsCoded, 0);               // the second run finds nothing to do
    ASSERT_TRUE(m.locateAccount(Current, natureWithChildren() + "01"));  // an account with a code
    m.clearCurrentCode();
    m.clearCurrentCode();  // already empty
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(m.undoCaption(), msg::kEditAutomatic);
    ASSERT_TRUE(m.undo());
    EXPECT_TRUE(m.isClean());
    EXPECT_FALSE(m.canUndo());
}

// What is typed into the code cell: blanks around it dropped, a blank cell a NULL code.
TEST_F(Undo, ATypedCodeIsTrimmedAndABlankOneClearsTheCode) {
    struct Case {
        const char* typed;
        Code stored;
    };
    RelationshipModel& m = open(Expense);
    for (const Case& c : {Case{" 33903001  ", "33903001"}, Case{"", Code()}, Case{"33903002", "33903002"},
                          Case{"   ", Code()}}) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
        EXPECT_TRUE(m.typeCode(*m.cursor(Current), c.typed));
        EXPECT_EQ(codeOf(m, Current, "3.3.90.30"), c.stored);
    }
    ASSERT_TRUE(m.save().saved);
    EXPECT_FALSE(inst.codes(2016, false).at("3.3.90.30").has_value());
}

// The database column holds 25 characters: F2 and typing refuse a longer code before anything
// changes, as the import does, instead of failing at the save.
TEST_F(Undo, ACodeLongerThanTheColumnIsRefusedByF2AndByTyping) {
    struct Case {
        const char* name;
        bool f2;  // else typed
        std::size_t length;
        char digit;  // of the code, its own for each case
    };
    const Case cases[] = {{"F2, 25 characters", true, 25, '4'},
                          {"F2, 26 characters", true, 26, '5'},
                          {"typed, 25 characters", false, 25, '6'},
                          {"typed, 26 characters", false, 26, '7'}};
    const auto codeOfCase = [](const Case& c) { return "1" + std::string(c.length - 1, c.digit); };
    // The code table offers a choosable code of each length.
    const std::string table = inst.codeTables() + kRevenueCodeTable;
    MemTable xml;
    loadCodeTable(xml, table);
    std::optional<std::size_t> choosable;
    for (std::size_t r = 0; r < xml.rowCount() && !choosable; ++r)
        if (!asText(xml.value(r, "TAG")).empty()) choosable = r;
    ASSERT_TRUE(choosable);
    for (const Case& c : cases) {
        Row row = xml.row(*choosable);
        row[xml.field("CODIGO")] = codeOfCase(c);
        xml.appendRow(row);
    }
    saveDataPacket(xml, table);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationshipModel& m = open(Revenue);
        ui.messages.clear();
        const std::string code = codeOfCase(c);
        ASSERT_TRUE(m.locateAccount(Current, "132900000001"));
        bool taken = false;
        if (c.f2) {
            test::ChoosingPicker picker;
            picker.choose = code;
            taken = m.relateCurrentRow(picker);
            EXPECT_EQ(picker.opened, 1);
        } else {
            taken = m.typeCode(*m.cursor(Current), code);
        }
        if (c.length <= 25) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(codeOf(m, Current, "132900000001"), code);
            EXPECT_TRUE(messages().empty());
            EXPECT_TRUE(m.save().saved);
        } else {
            EXPECT_FALSE(taken);
            EXPECT_NE(codeOf(m, Current, "132900000001"), code);
            EXPECT_FALSE(m.hasPendingChanges(Current));
            EXPECT_FALSE(m.canUndo());
            EXPECT_EQ(messages(), std::vector<std::string>{msg::codeTooLong(code, 26, 25)});
            EXPECT_NE(messages().at(0).find("26 caracteres"), std::string::npos);
            EXPECT_EQ(ui.messages.at(0).caption, msg::kAttention);
        }
    }
}

}  // namespace
}  // namespace siops

#pragma once
// The relationship editor (`TFRelacionar`) without its window: in revenue mode the accounts of
// RECDIS, in expense mode the health expense categories of TABCATEC, each in two year tabs (the
// current year's database on `Conexao`, the following year's on `ConexaoSeg`), and what the user
// does with them: choose a code (F2) with its propagation to the empty sub-accounts, clear a code,
// switch tabs, save, close, run the automatic relationship, export and import mapping files.
//
// Every change is a pending change of the tab's in-memory table until it is saved. A save writes
// the tab's changed codes in one transaction on the tab's own connection, each as an UPDATE of
// CONTA_SIOPS_2016 alone keyed on FICHA or CATEC alone; if any row fails (the engine refuses it or
// it no longer exists, or another user holds it past the lock timeout), the whole save is rolled
// back, the user is told that nothing was saved and why, and the changes stay pending for another
// try. A connection lost during the save is raised as the connection's error, changes pending.
//
// Each user operation that changes codes is one step of the active tab's undo history (typing a
// code, F2 with its propagation, clearing, the automatic relationship, an import), undone and redone
// whole. The history knows the saved state: a tab has unsaved changes when its history stands
// anywhere else, and only then do closing and switching tabs ask about them. A tab entered afresh
// starts with an empty history.
//
// Messages and questions go through the UserInterface; the code picker is shown through a
// PickerRunner. The window only draws what this model holds.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "relationship/carry_over.h"
#include "relationship/code_picker.h"
#include "relationship/edit_history.h"
#include "relationship/relationship_rules.h"
#include "shell/data_module.h"
#include "shell/mem_table.h"
#include "shell/user_interface.h"

namespace siops {

enum class YearTab { Current, Following };

struct GridColumn {
    const char* title;
    const char* field;
    bool boldTitle = false;
    bool leftAligned = false;
};

struct SaveOutcome {
    bool saved = false;   // committed (also when nothing was pending)
    int rowsWritten = 0;  // rows updated and committed
    int failedRows = 0;   // rows that failed; then nothing was written
    // The accounts of a refused save that another user holds (as the message names them); empty
    // when the save was refused for another reason.
    std::vector<std::string> accountsInUse;
    // With no one to ask (batch): the pending codes the code table does not hold, each with its
    // account, when the save was refused for them.
    std::vector<std::string> codesOutsideTable;
    // Refused because a database opened is not of the year NUVA.INI names for it.
    bool databaseOfAnotherYear = false;
};

struct AutomaticOutcome {
    bool ran = false;       // false: the code table is missing (the message was shown)
    int accountsCoded = 0;  // accounts that received a code
};

struct ExportOutcome {
    std::string path;  // the file written
    int rows = 0;      // accounts written
};

enum class ImportStatus { Imported, FileMissing, NothingInFile, Refused };

struct ImportOutcome {
    ImportStatus status = ImportStatus::FileMissing;
    int accountsCoded = 0;  // accounts whose code changed
};

struct CarryOverOutcome {
    bool applied = false;     // false: refused, or the switch to the following year's tab did not happen
    int accountsChanged = 0;  // following-year accounts whose code changed (pending)
};

class RelationshipModel {
public:
    // Creation: disconnects `Conexao`, so the first query connects it again with the configuration
    // as it is now.
    RelationshipModel(Tdm& dm, UserInterface& ui, RelationshipMode mode);

    // FormShow: reads the year, decides whether the following year's tab is shown, loads the
    // current year's table and the mode's code table (a missing code table is told and the editor
    // goes on without it). Shows the wait indication meanwhile.
    void show();

    RelationshipMode mode() const { return mode_; }
    std::string title() const;
    int year() const { return year_; }
    std::string tabCaption(YearTab tab) const;
    bool followingTabVisible() const { return followingVisible_; }
    YearTab activeTab() const { return activeTab_; }
    const std::string& statusText() const { return status_; }
    bool codeTableLoaded() const { return validCodes_.has_value(); }
    std::string codeTablePath() const;

    // The grid of a tab: its columns, its rows in the table's order, a cell's value and colours.
    const std::vector<GridColumn>& columns() const;
    std::size_t rowCount(YearTab tab) const { return state(tab).rows.size(); }
    std::size_t rowAt(YearTab tab, std::size_t position) const { return state(tab).rows.at(position); }
    const Value& cellValue(YearTab tab, std::size_t position, std::size_t column) const;
    CellStyle cellStyle(YearTab tab, std::size_t position, std::size_t column, bool selected) const;
    MemTable& table(YearTab tab);
    const MemTable& table(YearTab tab) const;
    bool hasPendingChanges(YearTab tab) const { return table(tab).hasPendingChanges(); }
    // The row's code is changed and not saved (typed, picked, cleared, automatic, imported, carried
    // over): the grid marks it until a save writes it or an undo brings the saved code back.
    bool rowChanged(YearTab tab, std::size_t position) const;

    // The grid's current row (a position in its rows).
    std::optional<std::size_t> cursor(YearTab tab) const { return state(tab).cursor; }
    void setCursor(YearTab tab, std::size_t position);
    // Moves the cursor to the row whose account code equals code; false when there is none.
    bool locateAccount(YearTab tab, const std::string& code);
    // The cursor on the account whose key (revenue: FICHA; expense: CATEC) is this one: one account
    // exactly, where an account code may be shared by several (one per entity). False: not there.
    bool locateKey(YearTab tab, const std::string& key);

    // The user switches the year tab (current or following year): with unsaved changes in the tab
    // being left, asks whether to save them first; then loads the tab being entered afresh (what it
    // still held is dropped). Returns false, and stays, when the tab is hidden, when the question was
    // left with Esc, or when the save asked for did not go through (its changes stay pending).
    bool switchTab(YearTab to);

    // F2 on the current row of the active tab: opens the picker at the row's starting prefix; the
    // chosen code goes to the row and to every row under it without a code; the cursor stays on the
    // row. A heading row, and a code longer than the database column takes, are refused with their
    // messages. Returns true when the row received the code.
    bool relateCurrentRow(PickerRunner& picker);

    // "Limpar Campo [SIOPS]": the current row's code becomes NULL (pending).
    void clearCurrentCode();

    // A code typed into the code cell of the row at position in the active tab; the cursor goes
    // there. Blanks around it are dropped and an empty text clears the code (NULL); a code longer
    // than the database column takes is refused with its message. Only that row changes (typing
    // does not propagate). Returns true when the row's code changed.
    bool typeCode(std::size_t position, const std::string& text);

    // The active tab's undo history. Undo and redo re-apply one step whole and put the cursor on the
    // first row it changed; they return false when there is nothing to undo or redo.
    bool canUndo() const { return state(activeTab_).history.canUndo(); }
    bool canRedo() const { return state(activeTab_).history.canRedo(); }
    // What the next undo or redo re-applies (kEditTypedCode, ...); empty when there is nothing.
    std::string undoCaption() const { return state(activeTab_).history.undoCaption(); }
    std::string redoCaption() const { return state(activeTab_).history.redoCaption(); }
    bool undo();
    bool redo();
    // True when the active tab holds no change since it was loaded or last saved, or every change
    // since then has been undone.
    bool isClean() const { return state(activeTab_).history.isClean(); }

    // "Salvar" (btnOKClick): the active tab's pending changes, all or nothing. A save refused because
    // another user holds an account names every account of the save that is held, found without
    // waiting for each. Quiet: a save the user asked for by answering the unsaved-changes question,
    // which shows no success message.
    enum class SaveMode { Announced, Quiet };
    SaveOutcome save(SaveMode mode = SaveMode::Announced);
    // The pending codes of the tab that the code table does not hold, each with its account; the
    // save asks about them first.
    std::vector<std::string> pendingCodesNotAccepted(YearTab tab);

    // No one at a window (the command line): the notices of the automatic relationship and of an
    // import, whose changes are written only by the save, wait for it and are dropped when it
    // fails; a failed save says to run the command again, not to click "Salvar".
    // Codes the code table does not hold are then never saved silently: the save names every one and
    // writes nothing, unless they are accepted beforehand (the window asks instead).
    void setBatch(bool batch) { batch_ = batch; }
    void acceptCodesOutsideTable(bool accept) { acceptOutsideTable_ = accept; }

    // "Fechar" or Esc (btncancelarClick), and the window's close box: with unsaved changes asks
    // whether to save them. Returns false when the window must stay open, its changes pending: the
    // question was left with Esc, or the save asked for did not go through.
    bool close();

    // BitRelacionarClick, on the active tab.
    AutomaticOutcome automaticRelationship();
    // BntExportarClick with the name the user chose (the dialog is the caller's).
    ExportOutcome exportMapping(const std::string& chosenName);
    // BntImportarClick with the file the user chose.
    ImportOutcome importMapping(const std::string& path);

    // "Copiar para o Exercício Seguinte", in two steps. prepareCarryOver compares the current year's
    // codes with the following year's accounts and returns the plan (carry_over.h), or nothing when
    // refused: no following year's tab, or the kind's "_6" code table missing (told with the
    // code-table message; an unreadable one is raised). The current year's tab, when active with
    // unsaved changes, is asked about first, as a tab switch does. Nothing changes in either table.
    std::optional<CarryOverPlan> prepareCarryOver();
    // Applies a plan: switches to the following year's tab (as the user would), then, as one step of
    // its history, gives every "copiar" account the current year's code, and the "diferente" ones
    // whose key (FICHA or CATEC) is in overwrite as well. An account whose code is no longer the one
    // the plan saw is left alone. The changes are pending: the editor's save writes them.
    CarryOverOutcome applyCarryOver(const CarryOverPlan& plan,
                                    const std::vector<std::string>& overwrite = {});

    // The components, under their names.
    QuerySlot cdsRECEITA, cdsRECEITA_S, cdsDESPESA, cdsDESPESA_S;
    QuerySlot cdsTEMP, cdsTEMP_A;
    MemTable cdsXML{"cdsXML"};
    MemTable cdsDADOS{"cdsDADOS"};

private:
    struct TabState {
        bool loaded = false;
        std::vector<std::size_t> rows;       // the table's order
        std::vector<std::size_t> positions;  // physical row -> position in rows
        CodeRangeIndex index;                // by account code
        std::optional<std::size_t> cursor;
        EditHistory history;
    };

    QuerySlot& slot(YearTab tab);
    const QuerySlot& slot(YearTab tab) const;
    TabState& state(YearTab tab) { return tab == YearTab::Current ? current_ : following_; }
    const TabState& state(YearTab tab) const { return tab == YearTab::Current ? current_ : following_; }
    int siopsField(YearTab tab) const;
    int accountField(YearTab tab) const;  // CODRE or CATEC
    int nameField(YearTab tab) const;     // NOMRE or NOME
    int keyField(YearTab tab) const;      // FICHA or CATEC
    std::optional<std::size_t> currentRow(YearTab tab) const;

    void loadTab(YearTab tab);
    // Loads a tab that is not the active one, keeping the status panel's text.
    void loadInBackground(YearTab tab);
    // The unsaved-changes question about the active tab, asked only when it has changes: Yes saves
    // them (quietly), No leaves them to be dropped, Esc keeps them.
    enum class UnsavedAnswer { NothingToAsk, Saved, SaveFailed, Dropped, Kept };
    UnsavedAnswer askAboutUnsavedChanges();
    // Whether the caller may go on (leave the tab, close the window) after that answer.
    static bool mayLeave(UnsavedAnswer answer);
    // Runs one user operation on a tab's table and records the codes it changed as one step of the
    // tab's history; what it changed before failing with an error is recorded too (it stays pending).
    void recordEdit(YearTab tab, const char* caption, const std::function<void()>& edit);
    // Puts a step's codes (before: undo; after: redo) back into the tab's table.
    void reapply(YearTab tab, const EditCommand& command, bool after);
    // False, with the message, when the database column cannot take code.
    bool fitsColumn(const std::string& code);
    bool loadCodeTable();  // false when the file is missing
    void plainMessage(const std::string& text);
    // A notice of changes that are still to be saved: shown now, or, in batch mode, after the save.
    void pendingNotice(const std::string& text);
    void attentionMessage(const std::string& text, MessageIcon icon = MessageIcon::Information);
    std::string describeRow(YearTab tab, std::size_t row) const;

    Tdm& dm_;
    UserInterface& ui_;
    RelationshipMode mode_;
    int year_ = 0;
    bool followingVisible_ = false;
    YearTab activeTab_ = YearTab::Current;
    std::string status_;
    bool batch_ = false;
    bool acceptOutsideTable_ = false;
    std::vector<std::string> heldNotices_;
    std::optional<ValidCodeIndex> validCodes_;
    TabState current_, following_;
};

// A fiscal year read from the database, checked before it goes into SQL text: four digits.
std::string checkedYear(const std::string& year);

}  // namespace siops

/*
 * Keeps the SIOPS code relationship of revenue accounts or expense categories for two fiscal
 * years, one query slot per year tab, and lets the user change those codes in memory before
 * writing them. Each tab's TabState holds the grid order of the physical rows, the reverse map
 * from row to position, an index by account code, the cursor and an undo history. Every change
 * goes through recordEdit, so it becomes one undoable step and stays a pending change of the tab's
 * table until save writes all of the tab's pending rows in one transaction, or none of them. show
 * must run first: it sets the year and the following tab's visibility, and loads the current tab
 * and the code table that the other operations rely on. Messages go through ui_, and in batch mode
 * notices wait for the save's outcome in heldNotices_.
 */
#include "relationship/relationship_model.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "relationship/code_table.h"
#include "relationship/messages.h"
#include "relationship/relationship_sql.h"
#include "shell/config.h"
#include "shell/data_packet.h"
#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/messages.h"

namespace siops {
namespace {

// Short aliases that keep the field lists below on one line each.
constexpr FieldType T = FieldType::Text;
constexpr FieldType I = FieldType::Integer;

// The same list serves the current and the following year's revenue slots, so both tabs expose the
// same field indices.
std::vector<FieldDef> revenueFields() {
    return {
        {"CONTA_SIOPS_2016", T, 25}, {"FICHA", I, 0, true}, {"CODRE", T, 25, true}, {"NOMRE", T, 60, true}};
}

std::vector<FieldDef> expenseFields() {
    return {{"CONTA_SIOPS_2016", T, 25}, {"CATEC", T, 12}, {"NOME", T, 60, true}};
}

std::vector<FieldDef> candidateFields() { return {{"CODIGO", T, 30}, {"SIOPS", T, 30}}; }

std::vector<FieldDef> mappingFields() { return {{"CONTA_SIOPS_2016", T, 30}, {"CODIGO", T, 30}}; }

// Entries follow GridColumn's order: title, field, bold title, left aligned. Only the code column
// has a bold title, and only FICHA is left aligned.
const std::vector<GridColumn> kRevenueColumns = {{msg::kColumnCode, "CONTA_SIOPS_2016", true, false},
                                                 {msg::kColumnFicha, "FICHA", false, true},
                                                 {msg::kColumnAccount, "CODRE", false, false},
                                                 {msg::kColumnDescription, "NOMRE", false, false}};
const std::vector<GridColumn> kExpenseColumns = {{msg::kColumnCode, "CONTA_SIOPS_2016", true, false},
                                                 {msg::kColumnAccount, "CATEC", false, false},
                                                 {msg::kColumnDescription, "NOME", false, false}};

// Turns a cell value into a statement parameter by its held alternative: text, 64-bit integer or
// double. Any other alternative gives a default-constructed Param.
fb::Param toParam(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return {};
}

// The messages here separate lines with '\r' (see the "\r\r" joins in save), so the engine's '\n'
// breaks are converted to match.
std::string withCarriageReturns(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

// Why a row was refused, in the user's words: a row held by another user is said so; anything else
// is the engine's text as the error translation puts it.
std::string refusalReason(const AppError& e) {
    if (e.recordInUse()) return msg::kRecordLocked;
    return withCarriageReturns(translateException(e).text);
}

}  // namespace

// Accepts exactly four ASCII digits. "2024" comes back unchanged, while "24", "20a4" or "12345"
// raise otherError with the invalidYear message.
std::string checkedYear(const std::string& year) {
    const bool fourDigits = year.size() == 4 && std::all_of(year.begin(), year.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
    if (!fourDigits) throw otherError(msg::invalidYear(year));
    return year;
}

// All six slots are built whatever the mode. The two tabs of a kind share their field list and SQL
// and differ only in the connection: Conexao for the current year, ConexaoSeg for the following
// one.
RelationshipModel::RelationshipModel(Tdm& dm, UserInterface& ui, RelationshipMode mode)
    : cdsRECEITA("cdsRECEITA", dm.Conexao, revenueFields()),
      cdsRECEITA_S("cdsRECEITA_S", dm.ConexaoSeg, revenueFields()),
      cdsDESPESA("cdsDESPESA", dm.Conexao, expenseFields()),
      cdsDESPESA_S("cdsDESPESA_S", dm.ConexaoSeg, expenseFields()),
      cdsTEMP("cdsTEMP", dm.Conexao, candidateFields()),
      cdsTEMP_A("cdsTEMP_A", dm.ConexaoSeg, candidateFields()),
      dm_(dm),
      ui_(ui),
      mode_(mode) {
    cdsRECEITA.setSql(sql::kRevenueAccounts);
    cdsRECEITA_S.setSql(sql::kRevenueAccounts);
    cdsDESPESA.setSql(sql::kExpenseCategories);
    cdsDESPESA_S.setSql(sql::kExpenseCategories);
    // Runs after every slot has been given its connection.
    dm_.Conexao.close();
}

std::string RelationshipModel::title() const {
    return mode_ == RelationshipMode::Revenue ? msg::kEditorTitleRevenue : msg::kEditorTitleExpense;
}

// With year_ at 2023 the current tab reads kTabCurrentYear followed by "2023", and the following
// tab kTabFollowingYear followed by "2024".
std::string RelationshipModel::tabCaption(YearTab tab) const {
    return tab == YearTab::Current ? msg::kTabCurrentYear + std::to_string(year_)
                                   : msg::kTabFollowingYear + std::to_string(year_ + 1);
}

std::string RelationshipModel::codeTablePath() const {
    // The file name depends only on the mode. RETORNA_CAMINHO("TD") gives the directory it is
    // looked up in.
    return fileInDirectory(RETORNA_CAMINHO("TD"),
                           mode_ == RelationshipMode::Revenue ? kRevenueCodeTable : kExpenseCodeTable);
}

// Picks the slot by mode first and then by tab, so each of the four year-and-kind combinations has
// its own table and its own pending changes.
QuerySlot& RelationshipModel::slot(YearTab tab) {
    if (mode_ == RelationshipMode::Revenue) return tab == YearTab::Current ? cdsRECEITA : cdsRECEITA_S;
    return tab == YearTab::Current ? cdsDESPESA : cdsDESPESA_S;
}

const QuerySlot& RelationshipModel::slot(YearTab tab) const {
    // Reuses the non-const lookup. Neither version changes anything, so the cast only restores
    // constness on the result.
    return const_cast<RelationshipModel*>(this)->slot(tab);
}

MemTable& RelationshipModel::table(YearTab tab) { return slot(tab).table(); }
const MemTable& RelationshipModel::table(YearTab tab) const { return slot(tab).table(); }

int RelationshipModel::siopsField(YearTab tab) const { return table(tab).field("CONTA_SIOPS_2016"); }
int RelationshipModel::accountField(YearTab tab) const {
    return table(tab).field(mode_ == RelationshipMode::Revenue ? "CODRE" : "CATEC");
}
int RelationshipModel::nameField(YearTab tab) const {
    return table(tab).field(mode_ == RelationshipMode::Revenue ? "NOMRE" : "NOME");
}
// In expense mode the key and the account are the same field, CATEC, so saves and carry-over find
// expense rows by their account code.
int RelationshipModel::keyField(YearTab tab) const {
    return table(tab).field(mode_ == RelationshipMode::Revenue ? "FICHA" : "CATEC");
}

const std::vector<GridColumn>& RelationshipModel::columns() const {
    return mode_ == RelationshipMode::Revenue ? kRevenueColumns : kExpenseColumns;
}

// position counts grid rows, and rows.at turns it into the physical row. An out-of-range position
// or column throws std::out_of_range rather than reading past the end.
const Value& RelationshipModel::cellValue(YearTab tab, std::size_t position, std::size_t column) const {
    const MemTable& t = table(tab);
    return t.value(state(tab).rows.at(position), t.field(columns().at(column).field));
}

CellStyle RelationshipModel::cellStyle(YearTab tab, std::size_t position, std::size_t column,
                                       bool selected) const {
    const MemTable& t = table(tab);
    const Value& code = t.value(state(tab).rows.at(position), siopsField(tab));
    // The row number passed on is one-based (position 0 is row 1). Without a loaded code table the
    // style gets a null index of valid codes.
    const CellStyle style =
        editorCellStyle(position + 1, column == 0, code, validCodes_ ? &*validCodes_ : nullptr, selected);
    // A changed row keeps its base colours and is only marked on top of them.
    return rowChanged(tab, position) ? markChanged(style, column == 0) : style;
}

bool RelationshipModel::rowChanged(YearTab tab, std::size_t position) const {
    const MemTable& t = table(tab);
    const std::size_t row = state(tab).rows.at(position);
    // Only the SIOPS code is compared: the editor changes no other field, so a row whose code was
    // edited back to its original reads as unchanged.
    const int siops = siopsField(tab);
    // A row that is not pending is its own original.
    return t.originalRow(row)[static_cast<std::size_t>(siops)] != t.value(row, siops);
}

void RelationshipModel::setCursor(YearTab tab, std::size_t position) {
    TabState& s = state(tab);
    // A position past the last row is ignored and the cursor stays where it was.
    if (position < s.rows.size()) s.cursor = position;
}

bool RelationshipModel::locateAccount(YearTab tab, const std::string& code) {
    TabState& s = state(tab);
    // The index returns a physical row, which positions turns into the grid position the cursor
    // uses.
    const auto row = s.index.findExact(code);
    if (!row) return false;
    s.cursor = s.positions[*row];
    return true;
}

bool RelationshipModel::locateKey(YearTab tab, const std::string& key) {
    TabState& s = state(tab);
    const MemTable& t = table(tab);
    const int field = keyField(tab);
    // Compares the key as text in grid order and stops at the first match. Keys are expected to be
    // unique per account.
    for (std::size_t p = 0; p < s.rows.size(); ++p)
        if (asText(t.value(s.rows[p], field)) == key) {
            s.cursor = p;
            return true;
        }
    return false;
}

std::optional<std::size_t> RelationshipModel::currentRow(YearTab tab) const {
    const TabState& s = state(tab);
    // Also rejects a cursor left beyond the rows, which gives no current row instead of an
    // out-of-range read.
    if (!s.cursor || *s.cursor >= s.rows.size()) return std::nullopt;
    return s.rows[*s.cursor];
}

void RelationshipModel::plainMessage(const std::string& text) {
    ui_.showMessage({true, msg::kPlainCaption, text, MessageIcon::Information, false});
}

void RelationshipModel::pendingNotice(const std::string& text) {
    // In batch mode the notice waits in heldNotices_, where save shows it after a commit or drops
    // it on failure.
    if (batch_)
        heldNotices_.push_back(text);
    else
        plainMessage(text);
}

void RelationshipModel::attentionMessage(const std::string& text, MessageIcon icon) {
    ui_.showMessage({true, msg::kAttention, text, icon, false});
}

void RelationshipModel::loadTab(YearTab tab) {
    TabState& s = state(tab);
    // Resetting the whole state drops the old rows, cursor and index as well as the history, so a
    // reloaded tab starts clean.
    s = TabState();  // an empty history too
    QuerySlot& q = slot(tab);
    q.open();
    MemTable& t = q.table();
    // Turned on before any edit so that every later change of the table counts as a pending change
    // that save can find.
    t.setLogChanges(true);
    // The revenue tables are kept in CODRE order; the expense tables in the query's.
    if (mode_ == RelationshipMode::Revenue) t.orderBy("CODRE");
    s.rows = t.view();
    // positions is sized by every physical row. Each row in the view gets its grid position: with
    // view {2, 0, 1}, positions becomes {1, 2, 0}.
    s.positions.assign(t.rowCount(), 0);
    for (std::size_t p = 0; p < s.rows.size(); ++p) s.positions[s.rows[p]] = p;
    // The index is built after the ordering, over the account field in grid order, and is used by
    // locateAccount and the range propagation.
    s.index = CodeRangeIndex(t, accountField(tab), s.rows);
    if (!s.rows.empty()) s.cursor = 0;
    s.loaded = true;
    // With 120 rows the status reads "120" followed by kRecordsFound.
    status_ = std::to_string(t.rowCount()) + msg::kRecordsFound;
}

void RelationshipModel::loadInBackground(YearTab tab) {
    // loadTab overwrites status_ with the row count, so the text shown for the active tab is put
    // back afterwards.
    const std::string status = status_;
    loadTab(tab);
    status_ = status;
}

bool RelationshipModel::loadCodeTable() {
    const std::string path = codeTablePath();
    // A missing file leaves any code table loaded before in place.
    if (!std::filesystem::exists(path)) return false;
    // Cleared before reloading, so if the load throws no index built from the earlier table
    // remains.
    validCodes_.reset();
    siops::loadCodeTable(cdsXML, path);
    // The table is ordered by CODIGO before ValidCodeIndex is built from it.
    cdsXML.orderBy("CODIGO");
    validCodes_.emplace(cdsXML);
    return true;
}

void RelationshipModel::show() {
    bool codeTable = false;
    {
        WaitScope wait(ui_);
        dm_.qrCliente.open();
        year_ = static_cast<int>(toInteger(dm_.fiscalYear()));
        // The following tab is offered only when TESTA_BASE accepts the database file named for
        // year_ + 1.
        followingVisible_ = dm_.TESTA_BASE(databaseFileName(year_ + 1), "DS");
        activeTab_ = YearTab::Current;
        loadTab(YearTab::Current);
        codeTable = loadCodeTable();
    }
    if (!codeTable) plainMessage(msg::kTabdefOutdated);
}

void RelationshipModel::recordEdit(YearTab tab, const char* caption, const std::function<void()>& edit) {
    MemTable& t = table(tab);
    const int siops = siopsField(tab);
    std::vector<Value> before;
    before.reserve(t.rowCount());
    // A snapshot of every physical row's code, indexed by row, taken before the operation runs.
    for (std::size_t r = 0; r < t.rowCount(); ++r) before.push_back(t.value(r, siops));
    // Compares each row in grid order with its snapshot. Each row appears once in rows, so moving
    // its old value out is fine. The step is pushed whether or not anything changed.
    const auto record = [&] {
        TabState& s = state(tab);
        EditCommand command{caption, {}};
        for (std::size_t row : s.rows)
            if (t.value(row, siops) != before[row])
                command.changes.push_back({row, std::move(before[row]), t.value(row, siops)});
        s.history.push(std::move(command));
    };
    try {
        edit();
    } catch (...) {
        record();
        throw;
    }
    record();
}

void RelationshipModel::reapply(YearTab tab, const EditCommand& command, bool after) {
    MemTable& t = table(tab);
    TabState& s = state(tab);
    std::optional<std::size_t> first;
    // Each change is written through edit, setField and post in order, like a user edit, so the
    // table's pending state stays consistent.
    for (const CodeChange& c : command.changes) {
        // Through post: a row back at its value in the database is no longer a pending change.
        t.edit(c.row);
        t.setField("CONTA_SIOPS_2016", after ? c.after : c.before);
        t.post();
        const std::size_t position = s.positions[c.row];
        // The cursor goes to the smallest grid position among the rows changed. A step with no
        // changes leaves it where it was.
        if (!first || position < *first) first = position;
    }
    if (first) s.cursor = first;
}

bool RelationshipModel::undo() {
    // Undo and redo act only on the active tab. The other tab's history is untouched and is reset
    // whenever that tab is loaded again.
    EditHistory& h = state(activeTab_).history;
    if (!h.canUndo()) return false;
    reapply(activeTab_, h.undo(), false);
    return true;
}

bool RelationshipModel::redo() {
    EditHistory& h = state(activeTab_).history;
    if (!h.canRedo()) return false;
    reapply(activeTab_, h.redo(), true);
    return true;
}

// The column holds Windows-1252 text: a longer code, or one with a character that Windows-1252
// cannot hold (it would be stored as "?"), is refused before anything changes.
bool RelationshipModel::fitsColumn(const std::string& code) {
    // Counts characters, not bytes, so a multi-byte character counts as one. An empty code passes
    // both checks.
    const std::size_t length = utf8Length(code);
    if (length > kSiopsCodeWidth) {
        attentionMessage(msg::codeTooLong(code, length, kSiopsCodeWidth));
        return false;
    }
    if (const auto c = firstOutsideWin1252(code)) {
        attentionMessage(msg::codeCharacter(code, *c));
        return false;
    }
    return true;
}

RelationshipModel::UnsavedAnswer RelationshipModel::askAboutUnsavedChanges() {
    // Nothing is asked when the history stands at its saved state.
    if (isClean()) return UnsavedAnswer::NothingToAsk;
    switch (ui_.askYesNoOrCancel(msg::kAttention, msg::kUnsavedChanges)) {
        case Answer::Yes:
            // The active tab is the one saved (at a switch, still the tab being left), quietly.
            return save(SaveMode::Quiet).saved ? UnsavedAnswer::Saved : UnsavedAnswer::SaveFailed;
        case Answer::No:
            // No does not revert the table here: the caller reloads the tab or leaves it.
            return UnsavedAnswer::Dropped;
        case Answer::Cancel:
            break;
    }
    return UnsavedAnswer::Kept;  // Esc: nothing is saved or dropped, the changes stay pending
}

bool RelationshipModel::mayLeave(UnsavedAnswer answer) {
    // NothingToAsk, Saved and Dropped let the caller go on. Kept (Esc) and SaveFailed keep the
    // user where they are.
    return answer != UnsavedAnswer::Kept && answer != UnsavedAnswer::SaveFailed;
}

bool RelationshipModel::switchTab(YearTab to) {
    // Staying on the same tab neither asks nor reloads.
    if (to == activeTab_) return true;
    if (to == YearTab::Following && !followingVisible_) return false;
    if (!mayLeave(askAboutUnsavedChanges())) return false;
    // Set before loading, so loadTab's status text belongs to the tab now shown, and a No answer's
    // pending changes are dropped by the fresh load.
    activeTab_ = to;
    WaitScope wait(ui_);
    loadTab(to);
    return true;
}

bool RelationshipModel::relateCurrentRow(PickerRunner& runner) {
    const std::string path = codeTablePath();
    // The file is checked again each time, since the picker reads it directly rather than through
    // validCodes_.
    if (!std::filesystem::exists(path)) {
        plainMessage(msg::kTabdefOutdated);
        return false;
    }
    const YearTab tab = activeTab_;
    MemTable& t = table(tab);
    const std::optional<std::size_t> r = currentRow(tab);
    // Without a current row the picker still opens, with an empty account for its prefix and
    // status, but nothing is changed afterwards.
    const std::string account = r ? asText(t.value(*r, accountField(tab))) : std::string();
    const std::string name = r ? asText(t.value(*r, nameField(tab))) : std::string();

    CodePicker picker;
    picker.load(path);
    picker.setTitle(mode_ == RelationshipMode::Revenue ? msg::kPickerTitleRevenue : msg::kPickerTitleExpense);
    picker.setCodePrefix(pickerStartPrefix(mode_, account));
    picker.setStatus(account + " - " + name);
    // A cancelled picker, or one run with no current row, changes nothing.
    if (!runner.run(picker) || !r) return false;
    if (picker.currentIsHeading()) {
        attentionMessage(msg::kHeadingRefused);
        return false;
    }

    const std::string chosen = picker.currentCodigo();
    if (!fitsColumn(chosen)) return false;  // it could not be saved
    const Value code = chosen;
    const int siops = siopsField(tab);
    // The row's code and its propagation to the empty rows of its range are one undo step. The row
    // is posted first, so the propagation sees the new code.
    recordEdit(tab, msg::kEditPickedCode, [&] {
        t.edit(*r);
        t.setField("CONTA_SIOPS_2016", code);
        t.post();
        fillEmptyInRange(t, state(tab).index, siops, account, code);
    });
    // The cursor goes back to the edited row's grid position once the edit and the propagation are
    // done.
    state(tab).cursor = state(tab).positions[*r];  // back on the edited row
    return true;
}

void RelationshipModel::clearCurrentCode() {
    const std::optional<std::size_t> r = currentRow(activeTab_);
    // Without a current row nothing is recorded and no history step is added.
    if (!r) return;
    MemTable& t = table(activeTab_);
    recordEdit(activeTab_, msg::kClearField, [&] {
        t.edit(*r);
        t.setField("CONTA_SIOPS_2016", Value{});
        t.post();
    });
}

bool RelationshipModel::typeCode(std::size_t position, const std::string& text) {
    const YearTab tab = activeTab_;
    TabState& s = state(tab);
    if (position >= s.rows.size()) return false;
    // The cursor moves even when the code is then refused or equals the current one.
    s.cursor = position;
    const std::string code = trimBlanks(text);
    if (!fitsColumn(code)) return false;
    const std::size_t row = s.rows[position];
    // Text that is only blanks trims to empty and clears the code.
    const Value value = code.empty() ? Value{} : Value{code};
    MemTable& t = table(tab);
    // Typing the value already there is neither a change nor an undo step.
    if (t.value(row, siopsField(tab)) == value) return false;
    recordEdit(tab, msg::kEditTypedCode, [&] {
        t.edit(row);
        t.setField("CONTA_SIOPS_2016", value);
        t.post();
    });
    return true;
}

std::string RelationshipModel::describeRow(YearTab tab, std::size_t row) const {
    const MemTable& t = table(tab);
    const std::string account = asText(t.value(row, accountField(tab)));
    const std::string name = asText(t.value(row, nameField(tab)));
    // A revenue row reads like "FICHA 12 - 1.1 - name". An expense row gives only the account and
    // the name, since its key is its account.
    if (mode_ == RelationshipMode::Revenue)
        return "FICHA " + asText(t.value(row, keyField(tab))) + " - " + account + " - " + name;
    return account + " - " + name;
}

std::vector<std::string> RelationshipModel::pendingCodesNotAccepted(YearTab tab) {
    std::vector<std::string> out;
    // Without a code table no code is refused.
    if (!validCodes_) return out;
    MemTable& t = table(tab);
    // An open edit is posted first, so its row is counted among the pending rows.
    if (t.editing()) t.post();
    const int siops = siopsField(tab);
    for (const std::size_t row : t.pendingRows()) {
        const Value& code = t.value(row, siops);
        // Empty codes are never refused. Each refused entry reads "code (row description)".
        if (!isEmptyCode(code) && !validCodes_->passes(asText(code)))
            out.push_back(asText(code) + " (" + describeRow(tab, row) + ")");
    }
    return out;
}

SaveOutcome RelationshipModel::save(SaveMode mode) {
    const bool quiet = mode == SaveMode::Quiet;
    const YearTab tab = activeTab_;
    SaveOutcome out;
    // Nothing is written into a database of another year (the current year's is also the source of
    // what is carried over to the following year's).
    {
        // The current year's database is always checked, and when saving the following tab its
        // database is checked too. Any problem ends the save before anything is written.
        std::optional<std::string> problem;
        {
            WaitScope wait(ui_);
            problem = dm_.databaseOfAnotherYear(false);
            if (!problem && tab == YearTab::Following) problem = dm_.databaseOfAnotherYear(true);
        }
        if (problem) {
            // The held notices describe changes that this save will not write, so they are
            // dropped.
            heldNotices_.clear();
            attentionMessage(*problem, MessageIcon::Error);
            out.databaseOfAnotherYear = true;
            return out;
        }
    }
    // Codes that the code table does not hold (shown red in the grid) are saved only when the user
    // says so, after seeing them; No, Esc and Enter keep every change pending. With no one to ask,
    // only when accepted beforehand: otherwise every one is named and nothing is written.
    if (std::vector<std::string> refused = pendingCodesNotAccepted(tab); !refused.empty()) {
        if (!batch_) {
            if (ui_.askYesNoDefaultNo(msg::kAttention, msg::codesNotAccepted(refused)) != Answer::Yes)
                return out;
        } else if (!acceptOutsideTable_) {
            heldNotices_.clear();
            attentionMessage(msg::codesOutsideTableNotSaved(refused), MessageIcon::Error);
            out.codesOutsideTable = std::move(refused);
            return out;
        } else {
            // Accepted in batch mode: the list is told after the save, together with the other
            // held notices.
            heldNotices_.push_back(msg::codesOutsideTableSaved(refused));
        }
    }
    std::optional<std::size_t> firstFailed;
    std::string firstReason;
    std::vector<std::size_t> inUse;  // rows held by another user
    {
        WaitScope wait(ui_);
        QuerySlot& q = slot(tab);
        MemTable& t = q.table();
        // An edit still open is posted first, so applyChanges reaches it.
        if (t.editing()) t.post();
        const int siops = siopsField(tab);
        const int key = keyField(tab);
        // Counts every failure but keeps only the first row and reason, which the failure message
        // names.
        const auto failed = [&](std::size_t row, const std::string& reason) {
            ++out.failedRows;
            if (!firstFailed) {
                firstFailed = row;
                firstReason = reason;
            }
        };

        TabState& s = state(tab);
        // All of the tab's writes go through one transaction on the tab's own connection.
        q.connection().use([&](fb::Connection& connection) {
            fb::Transaction tr(connection);
            std::vector<std::size_t> written;
            if (t.hasPendingChanges()) {
                const bool revenue = mode_ == RelationshipMode::Revenue;
                const char* updateSql = revenue ? sql::kUpdateRevenueCode : sql::kUpdateExpenseCode;
                fb::PreparedStatement update(tr, updateSql);
                bool rowInUse = false;
                std::vector<std::pair<std::size_t, std::vector<fb::Param>>> untried;
                // Called once per pending row, with its original and current values. It returns
                // true only for a row the UPDATE reached, and that row is also listed in written.
                t.applyChanges([&](std::size_t row, const Row&, const Row& now) {
                    // The parameters are the new code and the row's key (FICHA or CATEC).
                    std::vector<fb::Param> values{toParam(now[siops]), toParam(now[key])};
                    // After a row held by another user, the others are not tried here: each would
                    // wait for its lock again, and nothing is written anyway.
                    if (rowInUse) {
                        untried.emplace_back(row, std::move(values));
                        return false;
                    }
                    try {
                        // An UPDATE that finds no row raises nothing: the account is not in the
                        // table now.
                        if (update.execute(values) == 0) {
                            failed(row, msg::kSaveFailedRowGone);
                            return false;
                        }
                    } catch (const AppError& e) {
                        // A broken connection leaves the callback unhandled, so the save stops
                        // with that error and every change stays pending.
                        if (e.connectionBroken()) throw;  // the connection's own message
                        // Only a lock conflict stops the tries that follow. Other refusals are
                        // counted, and the remaining rows are still tried in this transaction.
                        rowInUse = e.recordInUse();
                        if (rowInUse) inUse.push_back(row);
                        failed(row, refusalReason(e));
                        return false;
                    }
                    written.push_back(row);
                    return true;
                });
                if (!untried.empty()) {
                    // The main transaction is undone before probing, which releases the locks its
                    // updates took.
                    tr.rollback();
                    // Which of the others another user holds as well: tried without waiting, in a
                    // transaction of their own that is undone.
                    fb::Transaction probe(connection, false, true);
                    fb::PreparedStatement tryUpdate(probe, updateSql);
                    for (const auto& [row, values] : untried) {
                        try {
                            tryUpdate.execute(values);
                        } catch (const AppError& e) {
                            if (e.connectionBroken()) throw;
                            // In the probe, errors other than a lock conflict are ignored, and
                            // rows the probe reaches are not counted as failed.
                            if (!e.recordInUse()) continue;
                            inUse.push_back(row);
                            failed(row, refusalReason(e));
                        }
                    }
                    probe.rollback();
                }
            }
            // Commits only when every pending row was written. A single failure undoes them all.
            if (out.failedRows == 0) {
                tr.commit();
                // After the commit the pending changes are merged and the history marks this state
                // as saved, so isClean is true again.
                t.mergeChanges();
                s.history.setClean();
                out.saved = true;
                out.rowsWritten = static_cast<int>(written.size());
                // The grid stays on the row the user was on (going back to the first row lost
                // the place in a long list after every save).
                if (!s.cursor || *s.cursor >= s.rows.size())
                    s.cursor = s.rows.empty() ? std::nullopt : std::optional<std::size_t>(0);
            } else {
                tr.rollback();
                // Any failure sets firstFailed, so the cursor lands on the first failed row.
                s.cursor = s.positions[*firstFailed];
            }
        });
    }

    const bool current = tab == YearTab::Current;
    std::vector<std::string> held;
    // The swap empties heldNotices_ whatever the outcome. The notices are shown only after a
    // successful save.
    held.swap(heldNotices_);
    if (out.saved) {
        for (const std::string& notice : held) plainMessage(notice);
        if (!quiet)
            attentionMessage(msg::withAccountsSaved(
                current ? msg::kSavedCurrentYear : msg::kSavedFollowingYear, out.rowsWritten));
    } else {
        std::string text = current ? msg::kSaveFailedCurrentYear : msg::kSaveFailedFollowingYear;
        // The message is built in blocks separated by blank lines: which year failed, that nothing
        // was written, the rows and the reason, then what to do next.
        text += std::string("\r\r") + msg::kSaveFailedNothingWritten + "\r\r";
        // With any lock conflict, every held account is named, including those found by the probe,
        // and the reason is the lock message.
        if (!inUse.empty()) {
            for (const std::size_t row : inUse) out.accountsInUse.push_back(describeRow(tab, row));
            text +=
                msg::accountsInUse(out.accountsInUse) + "\r" + msg::kSaveFailedReason + msg::kRecordLocked;
        } else {
            // Otherwise one failure names its row. With three failures the text is
            // kSaveFailedRowsPrefix, "3. " and then the first row.
            if (out.failedRows == 1)
                text += msg::kSaveFailedRow + describeRow(tab, *firstFailed);
            else
                text += msg::kSaveFailedRowsPrefix + std::to_string(out.failedRows) + ". " +
                        msg::kSaveFailedFirst + describeRow(tab, *firstFailed);
            text += std::string("\r") + msg::kSaveFailedReason + firstReason;
        }
        text += "\r\r";
        // At a window the user is told the changes stay pending. In batch mode the user is told to
        // run again, or to run again once the accounts are free.
        if (!batch_)
            text += msg::kSaveFailedKeepPending;
        else
            text += inUse.empty() ? msg::kSaveFailedRunAgain : msg::kSaveFailedRunAgainWhenFree;
        attentionMessage(text, MessageIcon::Error);
    }
    return out;
}

// On Dropped the window may close and its pending changes are simply left behind.
bool RelationshipModel::close() { return mayLeave(askAboutUnsavedChanges()); }

AutomaticOutcome RelationshipModel::automaticRelationship() {
    dm_.qrCliente.open();
    const std::string y = dm_.fiscalYear();
    // The code table is reloaded on every run. A missing one returns a default outcome with ran
    // false.
    if (!loadCodeTable()) {
        plainMessage(msg::kTabdefOutdated);
        return {};
    }
    AutomaticOutcome out;
    {
        WaitScope wait(ui_);
        const YearTab tab = activeTab_;
        // For the current tab the fiscal year itself is used. For the following tab it is checked,
        // incremented and checked again: "2023" gives "2024".
        const std::string yy =
            checkedYear(tab == YearTab::Current ? y : std::to_string(toInteger(checkedYear(y)) + 1));
        // Each year tab has its own work slot, and the year checked above goes into its SQL text.
        QuerySlot& work = tab == YearTab::Current ? cdsTEMP : cdsTEMP_A;
        work.setSql(mode_ == RelationshipMode::Revenue ? sql::automaticRevenue(yy)
                                                       : sql::automaticExpense(yy));
        work.open();
        const MemTable& w = work.table();
        const int codigo = w.field("CODIGO"), siops = w.field("SIOPS");
        std::vector<Candidate> candidates;
        candidates.reserve(w.rowCount());
        // Every candidate pairs a CODIGO with a SIOPS value, both read as text.
        for (std::size_t r = 0; r < w.rowCount(); ++r)
            candidates.push_back({asText(w.value(r, codigo)), asText(w.value(r, siops))});

        TabState& s = state(tab);
        // The whole automatic pass is one undo step, and its changes stay pending until a save.
        recordEdit(tab, msg::kEditAutomatic, [&] {
            out.accountsCoded =
                applyAutomaticRelationship(table(tab), s.index, siopsField(tab), candidates, *validCodes_);
        });
        out.ran = true;
        // The cursor goes back to the first row, or to none when the tab is empty.
        s.cursor = s.rows.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    pendingNotice(msg::withAccountsChanged(msg::kAutomaticDone, out.accountsCoded));
    return out;
}

ExportOutcome RelationshipModel::exportMapping(const std::string& chosenName) {
    ExportOutcome out;
    out.path = mappingFileName(chosenName);
    const YearTab tab = activeTab_;
    const MemTable& t = table(tab);
    const int siops = siopsField(tab), account = accountField(tab);
    // The mapping table gets the two export fields again on each export.
    cdsDADOS.defineFields(mappingFields());
    for (std::size_t row : state(tab).rows) {
        const Value& code = t.value(row, siops);
        // Accounts without a code are left out of the file, and out.rows counts only those
        // written.
        if (isEmptyCode(code)) continue;
        cdsDADOS.appendRow({code, asText(t.value(row, account))});
        ++out.rows;
    }
    // Written whole or not at all.
    saveDataPacket(cdsDADOS, out.path);
    TabState& s = state(tab);
    s.cursor = s.rows.empty() ? std::nullopt : std::optional<std::size_t>(0);
    plainMessage(msg::kExported);
    return out;
}

ImportOutcome RelationshipModel::importMapping(const std::string& path) {
    ImportOutcome out;
    // A path that is not a regular file returns FileMissing with no message, as the default
    // status.
    if (!std::filesystem::is_regular_file(path)) return out;  // FileMissing: nothing is said

    // The fields are cleared before loading, so the file's own packet gives them.
    cdsDADOS.defineFields({});
    loadDataPacket(cdsDADOS, path);
    if (cdsDADOS.empty()) {
        plainMessage(msg::kImportNothingFound);
        out.status = ImportStatus::NothingInFile;
        return out;
    }
    // What the database can take, before anything changes.
    if (const auto refusal = mappingFileRefusal(cdsDADOS, path)) {
        attentionMessage(*refusal);
        out.status = ImportStatus::Refused;
        return out;
    }

    {
        WaitScope wait(ui_);
        const YearTab tab = activeTab_;
        TabState& s = state(tab);
        // The whole import is one undo step on the active tab, and its changes stay pending.
        recordEdit(tab, msg::kEditImport, [&] {
            out.accountsCoded = applyMappingFile(table(tab), s.index, siopsField(tab), mode_, cdsDADOS);
        });
        s.cursor = s.rows.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    out.status = ImportStatus::Imported;
    pendingNotice(msg::withAccountsChanged(msg::kImported, out.accountsCoded));
    return out;
}

std::optional<CarryOverPlan> RelationshipModel::prepareCarryOver() {
    if (!followingVisible_) return std::nullopt;
    const std::string tableName = carryOverCodeTable(mode_);
    // The carry-over code table comes from the same directory as the editor's code table.
    const std::string path = fileInDirectory(RETORNA_CAMINHO("TD"), tableName.c_str());
    if (!std::filesystem::is_regular_file(path)) {
        plainMessage(msg::kTabdefOutdated);
        return std::nullopt;
    }
    MemTable table6("cdsXML6");
    // This is loaded before any question or reload, so a missing or bad file changes neither tab.
    siops::loadCodeTable(table6, path);  // an unreadable table is raised before anything changes

    // The current year's codes are those of its database: unsaved edits of its tab are asked about
    // (Yes saves them, No drops them, Esc keeps them and opens nothing), as leaving the tab would.
    if (activeTab_ == YearTab::Current) {
        const UnsavedAnswer answer = askAboutUnsavedChanges();
        if (!mayLeave(answer)) return std::nullopt;
        // After No, the current tab is read again from its database so that the plan compares
        // saved codes.
        if (answer == UnsavedAnswer::Dropped) {  // No: the database's codes, read again
            WaitScope wait(ui_);
            loadTab(YearTab::Current);
        }
    }
    WaitScope wait(ui_);
    // The tab that is not active is read afresh; the active one is taken as it stands.
    loadInBackground(activeTab_ == YearTab::Current ? YearTab::Following : YearTab::Current);
    // The following year's rows are passed in grid order.
    CarryOverPlan plan = planCarryOver(mode_, table(YearTab::Current), table(YearTab::Following),
                                       state(YearTab::Following).rows, table6, tableName);
    plan.currentYear = year_;
    return plan;
}

CarryOverOutcome RelationshipModel::applyCarryOver(const CarryOverPlan& plan,
                                                   const std::vector<std::string>& overwrite) {
    CarryOverOutcome out;
    // A plan made in another mode is refused. Switching asks about the current tab's unsaved
    // changes and reloads the following tab, unless it is already active.
    if (plan.mode != mode_ || !switchTab(YearTab::Following)) return out;
    const YearTab tab = YearTab::Following;
    MemTable& t = table(tab);
    TabState& s = state(tab);
    const int key = keyField(tab), siops = siopsField(tab);
    std::unordered_map<std::string, std::size_t> byKey;
    byKey.reserve(s.rows.size());
    // Maps each key, as text, to its physical row. If a key appears twice, emplace keeps the first
    // row.
    for (std::size_t row : s.rows) byKey.emplace(asText(t.value(row, key)), row);
    // Only Different proposals whose key is listed here overwrite a following-year code. Copy
    // proposals are always applied.
    const std::unordered_set<std::string> chosen(overwrite.begin(), overwrite.end());

    std::optional<std::size_t> first;
    recordEdit(tab, msg::kEditCarryOver, [&] {
        for (const CarryProposal& p : plan.proposals) {
            const bool wanted = p.outcome == CarryOutcome::Copy ||
                                (p.outcome == CarryOutcome::Different && chosen.count(p.key));
            if (!wanted) continue;
            const auto found = byKey.find(p.key);
            if (found == byKey.end()) continue;
            const Value& now = t.value(found->second, siops);
            // An empty code compares as an empty string, so a proposal applies only while the row
            // still holds exactly the code the plan saw.
            if ((isEmptyCode(now) ? std::string() : asText(now)) != p.followingCode) continue;
            t.edit(found->second);
            t.setField("CONTA_SIOPS_2016", Value{p.currentCode});
            t.post();
            ++out.accountsChanged;
            const std::size_t position = s.positions[found->second];
            // The cursor goes to the smallest grid position among the changed accounts.
            if (!first || position < *first) first = position;
        }
    });
    if (first) s.cursor = first;
    out.applied = true;
    // At a window, "Aplicar" that changed nothing says so; the command line prints its own counts.
    if (out.accountsChanged == 0 && !batch_) plainMessage(msg::kCarryNothingToCopy);
    return out;
}

}  // namespace siops

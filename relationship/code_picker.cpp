/*
 * CodePicker keeps its listed code table in cdsDados, and both load and setTable pass through
 * prepare. prepare caches the column indexes, orders the table by CODIGO and runs the search. Each
 * search applies the PickerSearch filter to the table, rebuilds rows_ from the table's view and
 * puts the current row back on the first listed row. The row accessors take positions in rows_,
 * not physical rows, and use at(), so a position past the list throws.
 */
#include "relationship/code_picker.h"

#include "relationship/messages.h"

namespace siops {

CodePicker::CodePicker() { setTable(MemTable()); }

void CodePicker::load(const std::string& path) {
    loadCodeTable(cdsDados, path);
    prepare();
}

void CodePicker::setTable(MemTable table) {
    cdsDados = std::move(table);
    prepare();
}

void CodePicker::prepare() {
    cdsDados.setName("cdsDados");
    // A table with no columns, like the default one the constructor passes, gets the five columns
    // here, so the lookups below have columns to find.
    if (cdsDados.fields().empty()) cdsDados.defineFields(codeTableFields());
    codigo_ = cdsDados.field("CODIGO");
    descricao_ = cdsDados.field("DESCRICAO");
    chave_ = cdsDados.field("CHAVE");
    tag_ = cdsDados.field("TAG");
    cdsDados.orderBy("CODIGO");
    search();
}

void CodePicker::setCodePrefix(const std::string& prefix) {
    search_.codePrefix = prefix;
    search();
}

void CodePicker::search() {
    search_.applyTo(cdsDados);
    refreshRows();
}

void CodePicker::refreshRows() {
    rows_ = cdsDados.view();
    // Every search moves the current row back to the first listed row. An empty list has no
    // current row, so currentIsHeading reports true.
    current_ = rows_.empty() ? std::nullopt : std::optional<std::size_t>(0);
}

std::string CodePicker::codigoAt(std::size_t position) const {
    return asText(cdsDados.value(rows_.at(position), codigo_));
}
std::string CodePicker::descricaoAt(std::size_t position) const {
    return asText(cdsDados.value(rows_.at(position), descricao_));
}
std::string CodePicker::chaveAt(std::size_t position) const {
    return asText(cdsDados.value(rows_.at(position), chave_));
}
std::string CodePicker::tagAt(std::size_t position) const {
    return asText(cdsDados.value(rows_.at(position), tag_));
}

void CodePicker::setCurrent(std::size_t position) {
    // A position past the list is ignored and the current row stays where it was.
    if (position < rows_.size()) current_ = position;
}

bool CodePicker::locate(const std::string& code) {
    // The scan covers only the listed rows: a code that the search boxes filter out is not found,
    // even though cdsDados holds it.
    for (std::size_t p = 0; p < rows_.size(); ++p)
        if (codigoAt(p) == code) {
            current_ = p;
            return true;
        }
    return false;
}

std::string CodePicker::currentCodigo() const { return current_ ? codigoAt(*current_) : std::string(); }
std::string CodePicker::currentTag() const { return current_ ? tagAt(*current_) : std::string(); }

bool CodePicker::acceptDoubleClick(UserInterface& ui) const {
    if (!currentIsHeading()) return true;
    ui.showMessage({true, msg::kAttention, msg::kHeadingRefused, MessageIcon::Information, false});
    return false;
}

void CodePicker::showHelp(UserInterface& ui) {
    ui.showMessage({true, msg::kPickerHelpCaption, msg::kPickerHelp, MessageIcon::Information, false});
}

CellStyle CodePicker::cellStyle(std::size_t position, bool selected) const {
    // pickerCellStyle is given the one-based number of the row.
    return pickerCellStyle(position + 1, chaveAt(position), selected);
}

}  // namespace siops

#pragma once
// The code picker (`TFLista`) without its window: the code table it lists (`cdsDados`, read only,
// ordered by CODIGO), the two search boxes, the current row, the title and status texts, the
// heading refusal of a double-click and the row colours. The window shows it; the relationship
// model fills it and reads the chosen row.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "relationship/code_table.h"
#include "relationship/relationship_rules.h"
#include "shell/mem_table.h"
#include "shell/user_interface.h"

namespace siops {

class CodePicker {
public:
    CodePicker();

    // Loads a code table file into cdsDados (the five columns) and lists it whole.
    void load(const std::string& path);
    // For tests and benchmarks: a table already in memory (the five columns).
    void setTable(MemTable table);

    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }
    void setStatus(std::string status) { status_ = std::move(status); }
    const std::string& status() const { return status_; }

    // The code box: any change to it runs the search at once.
    void setCodePrefix(const std::string& prefix);
    const std::string& codePrefix() const { return search_.codePrefix; }
    // The description box: it searches on Enter or "Pesquisa" only.
    void setDescription(const std::string& text) { search_.description = text; }
    const std::string& description() const { return search_.description; }
    // BitPesquisarClick: filters by both boxes (an empty box does not filter) and goes to the first row.
    void search();

    // The listed rows (physical row numbers of cdsDados), in CODIGO order.
    const std::vector<std::size_t>& rows() const { return rows_; }
    std::size_t rowCount() const { return rows_.size(); }
    std::string codigoAt(std::size_t position) const;
    std::string descricaoAt(std::size_t position) const;
    std::string chaveAt(std::size_t position) const;
    std::string tagAt(std::size_t position) const;

    // The current row, a position in rows(); none when the list is empty.
    std::optional<std::size_t> current() const { return current_; }
    void setCurrent(std::size_t position);
    // Moves to the first listed row whose CODIGO equals code; false when none is listed.
    bool locate(const std::string& code);

    // The current row's CODIGO and TAG (empty when there is no current row).
    std::string currentCodigo() const;
    std::string currentTag() const;
    // A heading row (its TAG empty) can never be chosen; the empty list has no TAG either.
    bool currentIsHeading() const { return currentTag().empty(); }

    // DBGrid1DblClick: true when the picker closes with OK; on a heading row shows the refusal and
    // stays open (false).
    bool acceptDoubleClick(UserInterface& ui) const;

    // spHelpClick.
    static void showHelp(UserInterface& ui);

    CellStyle cellStyle(std::size_t position, bool selected) const;

    const MemTable& table() const { return cdsDados; }

private:
    void prepare();
    void refreshRows();

    MemTable cdsDados{"cdsDados"};
    int codigo_ = -1, descricao_ = -1, chave_ = -1, tag_ = -1;
    PickerSearch search_;
    std::vector<std::size_t> rows_;
    std::optional<std::size_t> current_;
    std::string title_, status_;
};

// Shows the picker and lets the user choose: true when it closed with OK (its current row is the
// choice), false on Cancel. The desktop program shows the picker window; tests choose a row.
class PickerRunner {
public:
    virtual ~PickerRunner() = default;
    virtual bool run(CodePicker& picker) = 0;
};

}  // namespace siops

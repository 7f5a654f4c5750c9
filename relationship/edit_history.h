#pragma once
// The undo history of one year tab of the relationship editor: each user operation (a typed code,
// an F2 choice with its propagation, a clearing, an automatic relationship, an import) is one
// command holding the rows it changed with their codes before and after. The history keeps the
// position of the last save (the clean state): the tab has unsaved changes exactly when the
// history stands elsewhere.
//
// The history only records; the relationship model re-applies a command's codes to the tab's
// table through edit/post, so that a row brought back to the value it has in the database stops
// being a pending change and any other value becomes one. A row's pending state is thus taken from
// the table when a step is re-applied rather than kept in the step: kept, it would be stale once a
// save has made the step's codes those of the database.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shell/mem_table.h"

namespace siops {

// One row changed by a command: its physical row in the tab's table and its code before and after.
struct CodeChange {
    std::size_t row = 0;
    Value before;
    Value after;
};

struct EditCommand {
    std::string caption;              // what the user did, as the undo and redo entries name it
    std::vector<CodeChange> changes;  // in the table's order
};

class EditHistory {
public:
    // Adds a command after the current position; the commands that could have been redone are
    // dropped, and so is the saved state when it was among them. A command without changes is not
    // added.
    void push(EditCommand command);

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < commands_.size(); }
    // Step back or forward; the command returned is the one to re-apply (its codes before for an
    // undo, after for a redo). Only when canUndo() or canRedo().
    const EditCommand& undo();
    const EditCommand& redo();
    // The caption of the command the next undo or redo would re-apply; empty when there is none.
    std::string undoCaption() const;
    std::string redoCaption() const;

    // The saved state: the position after the last save.
    bool isClean() const { return clean_ == index_; }
    void setClean() { clean_ = index_; }

    std::size_t count() const { return commands_.size(); }
    std::size_t index() const { return index_; }

private:
    std::vector<EditCommand> commands_;
    std::size_t index_ = 0;                 // commands [0, index_) are applied
    std::optional<std::size_t> clean_ = 0;  // none: the saved state can no longer be reached
};

}  // namespace siops

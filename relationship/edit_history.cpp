#include "relationship/edit_history.h"

namespace siops {

void EditHistory::push(EditCommand command) {
    if (command.changes.empty()) return;
    commands_.resize(index_);
    if (clean_ && *clean_ > index_) clean_.reset();
    commands_.push_back(std::move(command));
    ++index_;
}

// Out of range (and no step) when there is nothing to undo or redo.
const EditCommand& EditHistory::undo() {
    const EditCommand& command = commands_.at(index_ - 1);
    --index_;
    return command;
}

const EditCommand& EditHistory::redo() {
    const EditCommand& command = commands_.at(index_);
    ++index_;
    return command;
}

std::string EditHistory::undoCaption() const {
    return canUndo() ? commands_[index_ - 1].caption : std::string();
}

std::string EditHistory::redoCaption() const { return canRedo() ? commands_[index_].caption : std::string(); }

}  // namespace siops

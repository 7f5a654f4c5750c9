#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "relationship/relationship_model.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "shell/encoding.h"
#include "shell/errors.h"

namespace siops::cli {
namespace {

// The same failure gives the same message and status, whether it is found before the work or on the
// way (the following year's database gone meanwhile).
int followingYearMissing(Context& ctx, const std::string& file) {
    ctx.err << msg::followingYearMissing(file) << "\n";
    return kRefused;
}

// A save that wrote nothing (its message says why): refused when another user holds accounts of it
// or codes outside the code table were not accepted, an error otherwise.
int saveFailed(Context& ctx, const SaveOutcome& saved) {
    if (!saved.codesOutsideTable.empty()) {
        ctx.err << msg::kAcceptOutsideTableHint << "\n";
        return kRefused;
    }
    if (saved.databaseOfAnotherYear) return kRefused;
    return saved.accountsInUse.empty() ? kError : kRefused;
}

// copiar-para-seguinte: the plan, grouped, then (unless simulating) applied and saved.
int carryOver(Context& ctx, RelationshipModel& editor, bool overwriteDifferent, bool simulate) {
    const std::optional<CarryOverPlan> plan = editor.prepareCarryOver();
    if (!plan) return kRefused;  // the code-table message was shown
    const bool revenue = plan->mode == RelationshipMode::Revenue;
    ctx.out << msg::carryOverHeading(revenue, plan->currentYear, plan->codeTable) << "\n";
    std::vector<std::string> overwrite;
    for (CarryOutcome outcome : kCarryOutcomes) {
        const auto rows = plan->group(outcome);
        ctx.out << "\n" << carryOutcomeName(outcome) << " (" << rows.size() << ")\n";
        for (const CarryProposal* p : rows) {
            ctx.out << msg::carryOverRow(p->account, p->currentCode, p->followingCode, p->name, p->reason)
                    << "\n";
            if (outcome == CarryOutcome::Different && overwriteDifferent) overwrite.push_back(p->key);
        }
    }
    if (simulate) {
        ctx.out << "\n" << msg::kCarryOverSimulated << "\n";
        return kOk;
    }
    const CarryOverOutcome applied = editor.applyCarryOver(*plan, overwrite);
    if (!applied.applied) return kError;
    const SaveOutcome saved = editor.save();
    if (!saved.saved) return saveFailed(ctx, saved);
    ctx.out << "\n"
            << msg::accountsCoded(applied.accountsChanged, msg::relationshipScope(revenue, editor.year() + 1))
            << "\n";
    return kOk;
}

}  // namespace

int cmdRelacionamento(Context& ctx) {
    const Parsed<RelacionamentoArguments> parsed = parseRelacionamentoArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    const RelacionamentoArguments& args = std::get<RelacionamentoArguments>(parsed);
    const RelationshipAction action = args.action;
    const RelationshipMode mode = args.mode;
    const bool following = args.following;

    TerminalUserInterface ui(ctx.err);
    try {
        Tdm dm(ui);
        dm.initialize();
        // A database of another year is refused before anything is read or tried on it.
        const bool needsFollowing = following || action == RelationshipAction::CarryOver;
        if (action != RelationshipAction::Export) {
            std::optional<std::string> problem = dm.databaseOfAnotherYear(false);
            if (!problem && needsFollowing &&
                dm.TESTA_BASE(databaseFileName(toInteger(dm.fiscalYear()) + 1), "DS"))
                problem = dm.databaseOfAnotherYear(true);
            if (problem) {
                ctx.err << terminalText(*problem) << "\n";
                return kRefused;
            }
        }
        RelationshipModel editor(dm, ui, mode);
        editor.setBatch(true);
        editor.acceptCodesOutsideTable(args.acceptOutsideTable);
        editor.show();
        if (action == RelationshipAction::CarryOver) {
            if (!editor.followingTabVisible())
                return followingYearMissing(ctx, databaseFileName(editor.year() + 1));
            return carryOver(ctx, editor, args.overwriteDifferent, args.simulate);
        }
        YearTab tab = YearTab::Current;
        if (following) {
            if (!editor.followingTabVisible())
                return followingYearMissing(ctx, databaseFileName(editor.year() + 1));
            tab = YearTab::Following;
            editor.switchTab(tab);
        }
        const std::string where =
            msg::relationshipScope(mode == RelationshipMode::Revenue, editor.year() + (following ? 1 : 0));

        int coded = 0;
        switch (action) {
            case RelationshipAction::Automatic: {
                // Without the code table nothing can be tried; showing the editor has said so.
                if (!editor.codeTableLoaded()) return kRefused;
                coded = editor.automaticRelationship().accountsCoded;
                break;
            }
            case RelationshipAction::Export: {
                const ExportOutcome out = editor.exportMapping(*args.file);
                ctx.out << msg::mappingExported(out.path, out.rows, where) << "\n";
                return kOk;
            }
            case RelationshipAction::CarryOver:
                break;  // above
            case RelationshipAction::Import: {
                if (!std::filesystem::is_regular_file(*args.file)) {
                    ctx.err << msg::fileDoesNotExist(*args.file) << "\n";
                    return kRefused;
                }
                const ImportOutcome in = editor.importMapping(*args.file);
                if (in.status != ImportStatus::Imported) return kRefused;  // its message was shown
                coded = in.accountsCoded;
                break;
            }
        }
        const SaveOutcome saved = editor.save();
        if (!saved.saved) return saveFailed(ctx, saved);
        ctx.out << msg::accountsCoded(coded, where) << "\n";
        return kOk;
    } catch (const ConfigurationAbort&) {
        return kError;  // the configuration file's problem has been said
    } catch (const SilentAbort&) {
        return followingYearMissing(ctx, "");
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

}  // namespace siops::cli

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "relationship/relationship_model.h"
#include "shell/data_module.h"
#include "shell/errors.h"

namespace siops::cli {
namespace {

enum class Action { Automatic, Export, Import };

int usage(Context& ctx, const std::string& problem) {
    ctx.err << problem << "\n" << msg::kRelacionamentoSeeHelp << "\n";
    return kUsage;
}

// The same failure gives the same message and status, whether it is found before the work or on the
// way (the following year's database gone meanwhile).
int followingYearMissing(Context& ctx, const std::string& file) {
    ctx.err << msg::followingYearMissing(file) << "\n";
    return kRefused;
}

}  // namespace

int cmdRelacionamento(Context& ctx) {
    std::optional<Action> action;
    std::optional<std::string> file;
    std::optional<RelationshipMode> mode;
    bool following = false;
    for (const std::string& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            ctx.out << msg::kRelacionamentoHelp;
            return kOk;
        } else if (a == "--receita" || a == "--despesa") {
            const RelationshipMode m =
                a == "--receita" ? RelationshipMode::Revenue : RelationshipMode::Expense;
            if (mode && *mode != m) return usage(ctx, msg::kRevenueAndExpense);
            mode = m;
        } else if (a == "--exercicio-seguinte") {
            following = true;
        } else if (a.rfind("--", 0) == 0) {
            return usage(ctx, msg::unknownOption(a));
        } else if (!action) {
            if (a == "automatico")
                action = Action::Automatic;
            else if (a == "exportar")
                action = Action::Export;
            else if (a == "importar")
                action = Action::Import;
            else
                return usage(ctx, msg::unknownAction(a));
        } else if (*action != Action::Automatic && !file) {
            file = a;
        } else {
            return usage(ctx, msg::extraArgument(a));
        }
    }
    if (!action) return usage(ctx, msg::kActionMissing);
    if (*action != Action::Automatic && !file) return usage(ctx, msg::kMappingFileMissing);
    if (!mode) return usage(ctx, msg::kModeMissing);

    TerminalUserInterface ui(ctx.err);
    try {
        Tdm dm(ui);
        dm.initialize();
        RelationshipModel editor(dm, ui, *mode);
        editor.show();
        YearTab tab = YearTab::Current;
        if (following) {
            if (!editor.followingTabVisible())
                return followingYearMissing(ctx, databaseFileName(editor.year() + 1));
            tab = YearTab::Following;
            editor.switchTab(tab);
        }
        const std::string where =
            msg::relationshipScope(*mode == RelationshipMode::Revenue, editor.year() + (following ? 1 : 0));

        int coded = 0;
        switch (*action) {
            case Action::Automatic: {
                // Without the code table nothing can be tried; showing the editor has said so.
                if (!editor.codeTableLoaded()) return kRefused;
                coded = editor.automaticRelationship().accountsCoded;
                break;
            }
            case Action::Export: {
                const ExportOutcome out = editor.exportMapping(*file);
                ctx.out << msg::mappingExported(out.path, out.rows, where) << "\n";
                return kOk;
            }
            case Action::Import: {
                if (!std::filesystem::is_regular_file(*file)) {
                    ctx.err << msg::fileDoesNotExist(*file) << "\n";
                    return kRefused;
                }
                const ImportOutcome in = editor.importMapping(*file);
                if (in.status != ImportStatus::Imported) return kRefused;  // its message was shown
                coded = in.accountsCoded;
                break;
            }
        }
        const SaveOutcome saved = editor.save();
        if (!saved.saved) return kError;  // nothing was written; the message says why
        ctx.out << msg::accountsCoded(coded, where) << "\n";
        return kOk;
    } catch (const SilentAbort&) {
        return followingYearMissing(ctx, "");
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

}  // namespace siops::cli

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/terminal_ui.h"
#include "relationship/relationship_model.h"
#include "shell/data_module.h"
#include "shell/errors.h"

namespace siops::cli {
namespace {

constexpr const char* kRelacionamentoHelp =
    "Uso: siops [--config-dir PASTA] relacionamento AÇÃO (--receita | --despesa) [--exercicio-seguinte]\n"
    "\n"
    "Relaciona as contas de receita ou as categorias de despesa da saúde aos códigos do SIOPS, como a\n"
    "janela \"Relacionamento dos Códigos SIOPS\" faz, na base de dados do exercício indicada no NUVA.INI.\n"
    "\n"
    "Ações:\n"
    "  automatico          executa o relacionamento automático: cada conta sem código recebe o código\n"
    "                      que a própria base de dados indica, quando ele pode receber contas na tabela\n"
    "                      do SIOPS; as contas que já têm código não mudam. Grava ao final.\n"
    "  exportar ARQUIVO    grava os códigos relacionados num arquivo de relacionamento (XML; \".xml\" é\n"
    "                      acrescentado quando o nome não contém \".xml\", em maiúsculas ou minúsculas,\n"
    "                      em parte alguma: \"mapa\" vira \"mapa.xml\", \"mapa.XML.bak\" fica como está)\n"
    "  importar ARQUIVO    lê um arquivo de relacionamento e grava ao final. Receita: a conta de mesmo\n"
    "                      código recebe o código do arquivo, mesmo que já tenha um. Despesa: a categoria\n"
    "                      e suas subcategorias que não têm código recebem o do arquivo.\n"
    "\n"
    "Opções:\n"
    "  --receita              trabalha nas contas de receita\n"
    "  --despesa              trabalha nas categorias de despesa\n"
    "  --exercicio-seguinte   trabalha na base de dados do exercício seguinte\n"
    "  --help                 mostra esta ajuda\n"
    "\n"
    "Saída: 0 concluído; 1 recusado (o motivo é mostrado); 2 uso incorreto; 3 outro erro.\n";

enum class Action { Automatic, Export, Import };

int usage(Context& ctx, const std::string& problem) {
    ctx.err << problem << "\nUse \"siops relacionamento --help\" para ver as ações e opções.\n";
    return kUsage;
}

// The same failure gives the same message and status, whether it is found before the work or on the
// way (the following year's database gone meanwhile).
int followingYearMissing(Context& ctx, const std::string& file) {
    ctx.err << "A base de dados do exercício seguinte" << (file.empty() ? "" : " (" + file + ")")
            << " não foi encontrada.\n";
    return kRefused;
}

std::string accounts(int n) { return std::to_string(n) + (n == 1 ? " conta recebeu" : " contas receberam"); }

}  // namespace

int cmdRelacionamento(Context& ctx) {
    std::optional<Action> action;
    std::optional<std::string> file;
    std::optional<RelationshipMode> mode;
    bool following = false;
    for (const std::string& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            ctx.out << kRelacionamentoHelp;
            return kOk;
        } else if (a == "--receita" || a == "--despesa") {
            const RelationshipMode m =
                a == "--receita" ? RelationshipMode::Revenue : RelationshipMode::Expense;
            if (mode && *mode != m) return usage(ctx, "Escolha --receita ou --despesa, não as duas.");
            mode = m;
        } else if (a == "--exercicio-seguinte") {
            following = true;
        } else if (a.rfind("--", 0) == 0) {
            return usage(ctx, "Opção desconhecida: " + a);
        } else if (!action) {
            if (a == "automatico")
                action = Action::Automatic;
            else if (a == "exportar")
                action = Action::Export;
            else if (a == "importar")
                action = Action::Import;
            else
                return usage(ctx, "Ação desconhecida: " + a);
        } else if (*action != Action::Automatic && !file) {
            file = a;
        } else {
            return usage(ctx, "Argumento a mais: " + a);
        }
    }
    if (!action) return usage(ctx, "Informe a ação: automatico, exportar ARQUIVO ou importar ARQUIVO.");
    if (*action != Action::Automatic && !file) return usage(ctx, "Informe o ARQUIVO de relacionamento.");
    if (!mode) return usage(ctx, "Informe --receita ou --despesa.");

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
        const std::string where = std::string(*mode == RelationshipMode::Revenue ? "receita" : "despesa") +
                                  ", exercício " + std::to_string(editor.year() + (following ? 1 : 0));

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
                ctx.out << "Arquivo gravado: " << out.path << " (" << out.rows
                        << (out.rows == 1 ? " conta relacionada, " : " contas relacionadas, ") << where
                        << ")\n";
                return kOk;
            }
            case Action::Import: {
                if (!std::filesystem::is_regular_file(*file)) {
                    ctx.err << "O arquivo não existe: " << *file << "\n";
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
        ctx.out << accounts(coded) << " um código (" << where << ").\n";
        return kOk;
    } catch (const SilentAbort&) {
        return followingYearMissing(ctx, "");
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

}  // namespace siops::cli

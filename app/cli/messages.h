/*
 * Holds every Portuguese text the command line prints, as constants when fixed and as inline
 * functions when a value must be inserted. The help texts are whole blocks ending in a newline,
 * printed as they are. Every other message has no trailing newline, and the commands append "\n"
 * themselves. Some builders reuse shared prefixes from app::msg and siops::msg, so the wording of
 * the file notices lives there. The root help is assembled from help(), one summary line per
 * command, and kHelpFoot.
 */
#pragma once
// Texts of the command line `siops` that the user sees, byte for byte: help texts, usage problems and
// the summaries the commands print. The --config-dir texts it shares with the desktop program are in
// app/messages.h.

#include <cstddef>
#include <string>

#include "app/messages.h"
#include "bimonthly/messages.h"

namespace siops::cli::msg {

// `siops --help`: the head, one line per command (its summary) and the foot.
inline std::string help() {
    // The first part is wrapped in std::string so that appending kConfigDirOption concatenates
    // text instead of adding two pointers. The result stops at "Comandos:\n", where the caller
    // lists the commands.
    return std::string(
               "Uso: siops [--config-dir PASTA] COMANDO [opções]\n"
               "\n"
               "Gera os arquivos de importação do coletor do SIOPS a partir das bases de dados do NUVA.\n"
               "\n"
               "Opções gerais:\n") +
           app::msg::kConfigDirOption +
           "  --help              mostra esta ajuda\n"
           "\n"
           "Comandos:\n";
}
// The leading newline leaves a blank line between the command list and this hint.
inline constexpr const char* kHelpFoot = "\nUse \"siops COMANDO --help\" para as opções de cada comando.\n";

// Each summary is one help line with no newline of its own; the caller places it beside the
// command name.
inline constexpr const char* kCaminhoSummary =
    "mostra os diretórios e bases de dados que os códigos dão (ex.: B BS D TD)";
inline constexpr const char* kGerarSummary =
    "gera os arquivos do coletor do SIOPS de um bimestre (receita, despesa, subfunção)";
inline constexpr const char* kDemoSummary =
    "cria uma instalação de demonstração com bases de dados e tabelas do SIOPS";
inline constexpr const char* kRelacionamentoSummary =
    "relaciona contas aos códigos do SIOPS: automatico, exportar, importar, copiar-para-seguinte";

// The command line, when no installation was found.
inline std::string noInstallationFound(const std::string& places) {
    // The places argument is joined directly to the next sentence, so each place it lists must
    // already end with a newline. The whole text ends with a newline, unlike the short messages.
    return "Nenhuma instalação do NUVA (a pasta que tem o arquivo NUVA.INI) foi encontrada.\n"
           "Procurado em:\n" +
           places +
           "Indique a pasta da instalação, a que tem o NUVA.INI:\n"
           "  siops --config-dir PASTA COMANDO ...\n"
           "ou defina a variável de ambiente NUVA_CONFIG_DIR=PASTA. A instalação escolhida no\n"
           "programa siops-nuva também vale aqui. Para conhecer o programa, crie uma instalação\n"
           "de demonstração: siops demo PASTA\n";
}

// These usage messages name the offending word as given, with no quotes and no trailing newline.
inline std::string unknownCommand(const std::string& name) { return "Comando desconhecido: " + name; }
inline std::string unknownOption(const std::string& option) { return "Opção desconhecida: " + option; }
inline std::string optionNeedsValue(const std::string& option) {
    return "A opção " + option + " precisa de um valor.";
}

// The path is appended right after the shared prefix, so any separator before it belongs to that
// prefix.
inline std::string fileWritten(const std::string& path) { return siops::msg::kFileWritten + path; }
inline std::string fileReplaced(const std::string& path) { return siops::msg::kFileReplaced + path; }
// This is shown when the report option is given an empty file name.
inline constexpr const char* kReportPathEmpty = "Informe o nome do arquivo do relatório em --relatorio.";

// siops caminho
inline constexpr const char* kCaminhoHelp =
    "Uso: siops [--config-dir PASTA] caminho CÓDIGO...\n"
    "\n"
    "Mostra, um por linha, o diretório ou a base de dados que cada código dá para o ano do\n"
    "NUVA.INI (maiúsculas ou minúsculas tanto faz). Códigos usados pelo programa:\n"
    "  D    diretório de dados do ano atual\n"
    "  B    base de dados do ano atual\n"
    "  BS   base de dados do ano seguinte\n"
    "  TD   diretório das tabelas do SIOPS (TABDEF)\n"
    "Outros: DA, DAn, BA, BAn, B2A, B3A, B4A, TB, BK, BKA, BKT, BKAD, BKAB, AP, TPD, TPB, DE, DI,\n"
    "RTM, EXE (alguns criam o diretório quando ele não existe).\n"
    "\n"
    "Um código que dá erro mostra a mensagem na saída de erros; os outros são mostrados\n"
    "assim mesmo e o comando termina com o código de saída 1. Um NUVA.INI que não foi encontrado\n"
    "ou não pode ser usado é apontado antes, na saída de erros, também com o código de saída 1.\n";

// siops demo
inline constexpr const char* kDemoHelp =
    "Uso: siops demo PASTA [--escala N] [--substituir]\n"
    "\n"
    "Cria em PASTA uma instalação de demonstração completa: NUVA.INI, as bases de dados\n"
    "ARQ2016/NUVA2016.FDB e ARQ2017/NUVA2017.FDB de um município fictício e as oito tabelas\n"
    "de códigos do SIOPS em TABDEF/. Depois, use: siops --config-dir PASTA ...\n"
    "\n"
    "  --escala N     tamanho do município: 1 (cidade pequena, padrão) a 20 (cidade grande)\n"
    "  --substituir   apaga e cria de novo uma instalação que já exista em PASTA\n";
// This states the same 1 to 20 range that the demo help text gives for the scale option.
inline constexpr const char* kScaleOutOfRange = "A escala deve ser um número de 1 a 20.";

inline std::string demoCreated(const std::string& folder, const std::string& clientName, int year,
                               std::size_t entities, std::size_t revenueAccounts,
                               std::size_t expenseRecords) {
    // The result has three lines and no final newline. For example, demoCreated("/tmp/d", "X",
    // 2016, 3, 120, 450) gives "Instalação de demonstração criada em /tmp/d", then "  X, exercício
    // 2016", then "  3 entidades, 120 contas de receita, 450 fichas de despesa".
    return "Instalação de demonstração criada em " + folder + "\n  " + clientName + ", exercício " +
           std::to_string(year) + "\n  " + std::to_string(entities) + " entidades, " +
           std::to_string(revenueAccounts) + " contas de receita, " + std::to_string(expenseRecords) +
           " fichas de despesa";
}

// siops gerar
inline constexpr const char* kGerarHelp =
    "Uso: siops [--config-dir PASTA] gerar [opções]\n"
    "\n"
    "Gera, para um bimestre de 2016, os arquivos de importação do coletor do SIOPS: receita\n"
    "(EXP_17_M...Receita.IMPT), despesa (EXP_18_M...Despesa.IMPT) e despesa por subfunção\n"
    "(EXP_19_M...SubFunc.IMPT), a partir das bases de dados indicadas no NUVA.INI.\n"
    "Uma opção não informada é lida do SIOPSNUVA.INI, como a janela de geração a mostra; os valores\n"
    "usados são gravados de volta nele.\n"
    "\n"
    "  --bimestre N      bimestre de referência, de 1 a 6 (obrigatório)\n"
    "  --empresa N       número da entidade contábil (um valor vazio é recusado: para os dados\n"
    "                    consolidados, --consolidado); sem ele, o valor do SIOPSNUVA.INI\n"
    "  --consolidado     exporta os dados consolidados de todas as entidades (não junto com\n"
    "                    --empresa)\n"
    "  --ibge CÓDIGO     código do município no SIOPS: os seis dígitos do código do IBGE, sem o\n"
    "                    dígito verificador, como 221100 (vai no nome dos arquivos)\n"
    "  --versao TEXTO    versão do coletor do SIOPS (os números vão no nome dos arquivos)\n"
    "  --saida PASTA     pasta, que precisa existir, onde os arquivos são salvos\n"
    "  --sem-receitas    não gera o arquivo de receitas\n"
    "  --sem-despesas    não gera os arquivos de despesas e de despesas por subfunção\n"
    "  --relatorio ARQUIVO.pdf\n"
    "                    grava também o relatório dos valores gerados em PDF (gera todos os arquivos;\n"
    "                    não precisa de tela)\n"
    "\n"
    "Os arquivos de uma geração são postos na pasta juntos, no fim dela: uma geração que falha ou é\n"
    "interrompida deixa os arquivos que já estavam na pasta como estavam, e diz quais são.\n"
    "\n"
    "Saída: 0 arquivos gerados; 1 a geração foi recusada ou não gerou nenhum arquivo (o motivo é\n"
    "mostrado); 2 uso incorreto; 3 outro erro. Depois de uma geração com sucesso, uma linha resume a\n"
    "conferência dos arquivos (o que ficou de fora deles; veja siops conferir --help), sem mudar a\n"
    "saída.\n";
// This shares the 1 to 6 range with the bimester options of gerar, conferir, historico and
// diferencas.
inline constexpr const char* kBimesterOutOfRange = "O bimestre deve ser um número de 1 a 6.";

// siops conferir
inline constexpr const char* kConferirSummary =
    "mostra o que os arquivos do coletor de um bimestre deixam de fora (conferência)";
// The pending kinds are listed with their identifiers and severities, so a reader of the json or
// csv output can match each identifier to its meaning.
inline constexpr const char* kConferirHelp =
    "Uso: siops [--config-dir PASTA] conferir --bimestre N [opções]\n"
    "\n"
    "Confere, sem gravar nada, o que uma geração do bimestre levaria aos arquivos do coletor: os\n"
    "totais da base e os dos arquivos, por tipo (receita, despesa, subfunção; no 6º bimestre também o\n"
    "exercício seguinte), e cada pendência com as contas que a causam:\n"
    "  sem_codigo                  contas com movimento sem código SIOPS (erro)\n"
    "  codigo_fora_da_tabela       código que a tabela do bimestre não tem (erro)\n"
    "  categoria_fora_de_tabcatec  despesa de categoria que não está na TABCATEC (erro)\n"
    "  linha_repetida              segunda linha de um código já gravado (erro)\n"
    "  codigo_titulo               código de título: o coletor não aceita valores nele (aviso)\n"
    "Compara também o arquivo de despesa com o de despesa por subfunção.\n"
    "\n"
    "  --bimestre N              bimestre de referência, de 1 a 6 (obrigatório)\n"
    "  --empresa N               número da entidade contábil (um valor vazio é recusado: para os\n"
    "                            dados consolidados, --consolidado); sem ele, o valor do\n"
    "                            SIOPSNUVA.INI\n"
    "  --consolidado             confere os dados consolidados de todas as entidades (não junto com\n"
    "                            --empresa)\n"
    "  --sem-receitas            não confere as receitas\n"
    "  --sem-despesas            não confere as despesas nem as despesas por subfunção\n"
    "  --formato texto|json|csv  texto para ler (padrão), json ou csv para outros programas\n"
    "\n"
    "Saída: 0 nada fica de fora dos arquivos; 1 há pendência de gravidade erro; 2 uso incorreto;\n"
    "3 outro erro.\n";
// This is a title prefix; the caller appends what was checked.
inline constexpr const char* kConferirTitle = "Conferência - ";
// siops historico
inline constexpr const char* kHistoricoSummary =
    "lista as gerações guardadas e restaura os arquivos de uma delas";
// The second usage line is the restore form, with restore ID, output folder and replacement. The
// listing options narrow only the first form, which matches restore ignoring the filter.
inline constexpr const char* kHistoricoHelp =
    "Uso: siops [--config-dir PASTA] historico [opções]\n"
    "     siops [--config-dir PASTA] historico --restaurar ID --saida PASTA [--substituir]\n"
    "\n"
    "Lista, da mais nova para a mais antiga, as gerações guardadas na pasta HISTORICO_SIOPS do\n"
    "diretório de dados do ano (cada geração com sucesso guarda lá os arquivos do coletor como foram\n"
    "gravados, a conferência e um manifesto): data, usuário, entidade, versão e os totais de receita,\n"
    "despesa e subfunção. Uma geração danificada é listada com o motivo.\n"
    "\n"
    "  --bimestre N              só as gerações do bimestre (de 1 a 6)\n"
    "  --empresa N               só as gerações da entidade contábil\n"
    "  --consolidado             só as gerações consolidadas (não junto com --empresa)\n"
    "  --formato texto|json|csv  texto para ler (padrão), json ou csv para outros programas\n"
    "  --restaurar ID            copia os arquivos do coletor da geração ID para a pasta de --saida\n"
    "  --saida PASTA             pasta, que precisa existir, onde --restaurar grava os arquivos\n"
    "  --substituir              com --restaurar, substitui arquivos de mesmo nome que já estejam lá\n"
    "\n"
    "Saída: 0 feito; 1 a restauração foi recusada (arquivo já existe, geração danificada); 2 uso\n"
    "incorreto; 3 outro erro.\n";
// This is the usage problem for a restore with no target folder.
inline constexpr const char* kRestoreNeedsFolder =
    "Informe com --saida PASTA onde gravar os arquivos restaurados.";
// This is the usage problem for the output folder or replacement option given without a restore
// ID.
inline constexpr const char* kRestoreOptionsOnly = "--saida e --substituir só valem com --restaurar ID.";
inline std::string historyEntryNotFound(const std::string& id) {
    // It points to siops historico, where the IDs are listed. It serves both the restore path and
    // usableFiles, so the diferencas command names an unknown ID the same way.
    return "Não há geração guardada com o ID " + id + " (veja siops historico).";
}
inline std::string restoreWouldReplace(const std::string& path) {
    // The path is the reason that RestoreResult carries for WouldReplace, and the text tells the
    // user which option lets it be replaced.
    return "O arquivo já existe e não foi substituído (use --substituir): " + path;
}
// One such line is printed for each path in the restore result.
inline std::string fileRestored(const std::string& path) { return "Arquivo restaurado: " + path; }
inline std::string damagedEntryPassedOver(const std::string& id, const std::string& why) {
    // The why text is the damage recorded on the entry. The message is printed for each damaged
    // entry skipped while diferencas looks for the two newest runs.
    return "A geração " + id + " foi deixada de lado: danificada (" + why + ").";
}
inline std::string noHistoryEntries(const std::string& folder) {
    // The folder is the history root as listed. Only the text format prints this; json and csv
    // print their own empty forms.
    return "Nenhuma geração guardada em " + folder;
}

// siops diferencas
inline constexpr const char* kDiferencasSummary =
    "mostra o que mudou nos arquivos entre duas gerações guardadas";
// The help describes the three ways the command picks runs: with no ID, the newest usable pair
// passing the filter; with one ID, that run against its output folder; with two IDs, A against B.
inline constexpr const char* kDiferencasHelp =
    "Uso: siops [--config-dir PASTA] diferencas [A [B]] [opções]\n"
    "\n"
    "Compara os arquivos do coletor de duas gerações guardadas do mesmo exercício, bimestre e\n"
    "entidade (os IDs de siops historico): sem ID, as duas últimas; só com A, a geração A e os\n"
    "arquivos que estão agora na pasta de saída dela (o que foi mudado à mão ou por outro programa).\n"
    "Linha a linha, por tipo e código: linhas incluídas, excluídas e alteradas, com cada coluna de\n"
    "valor antes, depois e a diferença, e os totais de cada tipo.\n"
    "\n"
    "  --bimestre N              as duas últimas gerações do bimestre (de 1 a 6)\n"
    "  --empresa N               as duas últimas gerações da entidade contábil\n"
    "  --consolidado             as duas últimas gerações consolidadas (não junto com --empresa)\n"
    "  --formato texto|json|csv  texto para ler (padrão), json ou csv para outros programas\n"
    "\n"
    "Saída: 0 nenhuma diferença (arquivos iguais byte a byte); 1 há diferença; 2 uso incorreto;\n"
    "3 outro erro.\n";
// This is printed when fewer than two usable runs of one set pass the filter, including the case
// of none at all.
inline constexpr const char* kNotTwoRunsToCompare =
    "Não há duas gerações guardadas do mesmo bimestre e entidade para comparar (veja siops historico).";
// This is the usage problem for a third run ID.
inline constexpr const char* kTooManyRuns = "Informe no máximo duas gerações (A e B).";

// This is the usage problem when a command that requires a bimester is given none.
inline constexpr const char* kBimesterRequired = "Informe o bimestre com --bimestre N (de 1 a 6).";
// This is the usage problem for any format other than the three accepted.
inline constexpr const char* kFormatUnknown = "O formato deve ser texto, json ou csv.";
// This and the generation text below differ only in which work the missing following-year database
// interrupted.
inline constexpr const char* kConferenceFollowingYearMissing =
    "A base de dados do exercício seguinte não foi encontrada; a conferência foi interrompida.";
// The report needs every file, so it cannot be combined with either of the options that skip
// files.
inline constexpr const char* kReportNeedsAllFiles =
    "A opção --relatorio gera todos os arquivos: não use --sem-receitas nem --sem-despesas com ela.";
// The two ways of choosing an entity are mutually exclusive.
inline constexpr const char* kEntityAndConsolidated = "Use --empresa N ou --consolidado, não os dois.";
// This is the usage problem for a blank entity value; it steers the user to the consolidated
// option.
inline constexpr const char* kEntityEmpty =
    "--empresa precisa do número da entidade contábil; para os dados consolidados use --consolidado.";
// This is the usage problem when both skip options would leave nothing to generate.
inline constexpr const char* kNothingToGenerate =
    "Nada a gerar: --sem-receitas e --sem-despesas juntos deixam de fora todos os arquivos.";
// This is the generation counterpart of the conference message above.
inline constexpr const char* kGenerationFollowingYearMissing =
    "A base de dados do exercício seguinte não foi encontrada; a geração foi interrompida.";

// After a status row's state: how many records it closed with.
inline std::string recordCount(int count) {
    // The result starts with a space so it can follow the state directly. recordCount(1) gives "
    // (1 registro)", while 0 and every other count take the plural, as in " (0 registros)".
    return " (" + std::to_string(count) + (count == 1 ? " registro)" : " registros)");
}
// This is printed with the path of the PDF report that was written.
inline std::string reportWritten(const std::string& path) { return "Relatório gravado: " + path; }
inline constexpr const char* kTimeInDatabase = "tempo na base de dados: ";  // + seconds + " s"
inline constexpr const char* kTimeInHistory = "tempo no histórico: ";       // + seconds + " s"

// siops relacionamento
inline constexpr const char* kRelacionamentoHelp =
    "Uso: siops [--config-dir PASTA] relacionamento AÇÃO (--receita | --despesa) [--exercicio-seguinte]\n"
    "       siops [--config-dir PASTA] relacionamento copiar-para-seguinte (--receita | --despesa)\n"
    "             [--sobrescrever-diferentes] [--simular]\n"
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
    "  copiar-para-seguinte\n"
    "                      copia os códigos do exercício atual para as contas de mesmo código do\n"
    "                      exercício seguinte que não têm código, quando o código pode receber contas\n"
    "                      na tabela do 6º bimestre (SIOPS_RECEITA_2016_6.XML ou\n"
    "                      SIOPS_DESPESA_2016_6.XML). Mostra cada conta do exercício seguinte em seu\n"
    "                      grupo (copiar, já relacionada, diferente, código não aceito, sem\n"
    "                      correspondente, sem código no exercício atual) e grava ao final. Os códigos\n"
    "                      diferentes não mudam, salvo com --sobrescrever-diferentes.\n"
    "\n"
    "Opções:\n"
    "  --receita              trabalha nas contas de receita\n"
    "  --despesa              trabalha nas categorias de despesa\n"
    "  --exercicio-seguinte   trabalha na base de dados do exercício seguinte\n"
    "  --sobrescrever-diferentes\n"
    "                         copiar-para-seguinte: troca também os códigos diferentes pelo do\n"
    "                         exercício atual\n"
    "  --simular              copiar-para-seguinte: só mostra o que mudaria; nada é gravado\n"
    "  --aceitar-codigos-fora-da-tabela\n"
    "                         grava também os códigos que a tabela do SIOPS do exercício não tem\n"
    "                         (sem esta opção, quando há algum, cada um é mostrado com sua conta e\n"
    "                         nada é gravado: o valor dessas contas ficaria fora dos arquivos)\n"
    "  --help                 mostra esta ajuda\n"
    "\n"
    "Antes de gravar, confere que a base de dados aberta é do exercício indicado no NUVA.INI (e a do\n"
    "exercício seguinte, do ano seguinte); se não for, nada é gravado.\n"
    "\n"
    "Saída: 0 concluído; 1 recusado (o motivo é mostrado; também quando outro usuário está alterando\n"
    "contas que seriam gravadas, ou há códigos fora da tabela: eles são mostrados e nada é gravado);\n"
    "2 uso incorreto; 3 outro erro.\n";
// This is a usage problem: the option that accepts codes outside the table does not apply to
// exportar, which saves nothing.
inline constexpr const char* kAcceptOutsideTableNotExport =
    "A opção --aceitar-codigos-fora-da-tabela vale para automatico, importar e copiar-para-seguinte.";
// After a save refused for codes outside the code table.
inline constexpr const char* kAcceptOutsideTableHint =
    "Para gravá-los assim mesmo, execute o comando de novo com --aceitar-codigos-fora-da-tabela.";
// After a usage problem.
inline constexpr const char* kRelacionamentoSeeHelp =
    "Use \"siops relacionamento --help\" para ver as ações e opções.";
// The revenue and expense options are mutually exclusive.
inline constexpr const char* kRevenueAndExpense = "Escolha --receita ou --despesa, não as duas.";
// These usage problems name the unknown action or the surplus argument as typed.
inline std::string unknownAction(const std::string& action) { return "Ação desconhecida: " + action; }
inline std::string extraArgument(const std::string& argument) { return "Argumento a mais: " + argument; }
// This lists the four actions in the same order as the help text.
inline constexpr const char* kActionMissing =
    "Informe a ação: automatico, exportar ARQUIVO, importar ARQUIVO ou copiar-para-seguinte.";
// This is shown when exportar or importar is given without its file.
inline constexpr const char* kMappingFileMissing = "Informe o ARQUIVO de relacionamento.";
// This is shown when neither mode option was given.
inline constexpr const char* kModeMissing = "Informe --receita ou --despesa.";
// `file` is empty when the database's file name is not known.
inline std::string followingYearMissing(const std::string& file) {
    // The std::string() on the empty side gives both branches of the conditional the same type.
    // followingYearMissing("NUVA2017.FDB") gives "A base de dados do exercício seguinte
    // (NUVA2017.FDB) não foi encontrada.", and an empty file drops the parentheses.
    return "A base de dados do exercício seguinte" + (file.empty() ? std::string() : " (" + file + ")") +
           " não foi encontrada.";
}
// This is shown when the file to import is not a regular file.
inline std::string fileDoesNotExist(const std::string& path) { return "O arquivo não existe: " + path; }

// Where a relationship command worked: the accounts and the fiscal year.
inline std::string relationshipScope(bool revenue, int year) {
    // relationshipScope(true, 2017) gives "receita, exercício 2017"; the caller passes the year of
    // the database it worked on.
    return std::string(revenue ? "receita" : "despesa") + ", exercício " + std::to_string(year);
}
inline std::string mappingExported(const std::string& path, int rows, const std::string& scope) {
    // Singular and plural follow the row count. mappingExported("m.xml", 1, s) gives the
    // fileWritten text for m.xml, then " (1 conta relacionada, " followed by s and ")".
    return fileWritten(path) + " (" + std::to_string(rows) +
           (rows == 1 ? " conta relacionada, " : " contas relacionadas, ") + scope + ")";
}
inline std::string accountsCoded(int count, const std::string& scope) {
    // Zero takes the plural, so accountsCoded(0, s) gives "0 contas receberam um código ("
    // followed by s and ").".
    return std::to_string(count) + (count == 1 ? " conta recebeu" : " contas receberam") + " um código (" +
           scope + ").";
}

// siops relacionamento copiar-para-seguinte
inline constexpr const char* kCarryOverOptionsOnly =
    "As opções --sobrescrever-diferentes e --simular são da ação copiar-para-seguinte.";
// copiar-para-seguinte already works on the following year, so adding that option is a usage
// problem.
inline constexpr const char* kCarryOverFollowingImplied =
    "A ação copiar-para-seguinte já trabalha no exercício seguinte: não use --exercicio-seguinte.";
inline std::string carryOverHeading(bool revenue, int year, const std::string& codeTable) {
    // The following year is computed here from year. carryOverHeading(true, 2016, t) gives
    // "Receita: códigos de 2016 para 2017 (tabela " followed by t and ")".
    return std::string(revenue ? "Receita" : "Despesa") + ": códigos de " + std::to_string(year) + " para " +
           std::to_string(year + 1) + " (tabela " + codeTable + ")";
}
// One account of the plan: its code, both years' codes ("-" for none), its name and, for a refused
// code, why.
inline std::string carryOverRow(const std::string& account, const std::string& current,
                                const std::string& following, const std::string& name,
                                const std::string& reason) {
    // An empty code prints as "-", and the reason appears in brackets only when it is not empty.
    // carryOverRow("1.1", "A", "", "N", "") gives "  1.1  atual: A  seguinte: -  N".
    const auto shown = [](const std::string& code) { return code.empty() ? std::string("-") : code; };
    return "  " + account + "  atual: " + shown(current) + "  seguinte: " + shown(following) + "  " + name +
           (reason.empty() ? std::string() : " [" + reason + "]");
}
// This closes a simulated carry-over, after the groups were shown and before anything would be
// applied or saved.
inline constexpr const char* kCarryOverSimulated = "Simulação: nada foi gravado.";

}  // namespace siops::cli::msg

#pragma once
// The texts of the bimonthly generation, as the user sees them ("\r" and "\r\n" break lines).

#include <cstddef>
#include <string>

namespace siops::msg {

inline constexpr const char* kCaption = "Atenção";
inline constexpr const char* kChooseBimester = "Escolha o Bimestre de Referência !";
// Neither "Exportar Receitas" nor "Exportar Despesas" ticked ("Imprimir Relatórios" ticks both).
inline constexpr const char* kChooseKinds =
    "Nenhum arquivo a gerar: marque Exportar Receitas, Exportar Despesas ou Imprimir Relatórios.";
inline constexpr const char* kYearNotAvailable = "Não Disponivel para o Exercício ";  // + ano + " !"
inline constexpr const char* kNoRevenueRelated =
    "Nenhuma Conta de Receita foi Relacionada! Acesse o Menu Relacionamento das Tabelas!";
inline constexpr const char* kNoExpenseRelated =
    "Nenhuma Conta de Despesa foi Relacionada! Acesse o Menu Relacionamento das Tabelas!\r\rNa Ultima versão "
    "mudamos a maneira de relacionar as contas de Despesa, favor Relacionar novamente caso já tenha feito "
    "essa "
    "operação";
inline constexpr const char* kNoMunicipalityCode = "Informe o Código do Municípo, Antes de Gerar o Arquivo!";
inline constexpr const char* kNoVersion =
    "Informe o Número da Versão do Coletor do SIOPS, Antes de Gerar o Arquivo!";
inline constexpr const char* kCodeTableMissing =
    "Arquivo de Parametro Não Encontrado!\r\nFaça uma Atualização do Módulo \"Arquivos Auxiliares (Tabdef)\"";
inline constexpr const char* kSuccess = "Arquivos Gerados Com Sucesso!";
inline constexpr const char* kNothingToPrint = "Não existe dados a ser impressos!";
// A run whose passes found nothing to write (no collector file put in place), and why.
inline constexpr const char* kNothingWritten = "Nenhum arquivo gerado: ";
inline std::string entityWithoutData(const std::string& entity) {
    return "a entidade " + entity + " não tem dados no bimestre.";
}
inline constexpr const char* kBaseWithoutData = "a base não tem dados no bimestre.";
// The collector files a run put in place ("Arquivo gravado: " + path, or "Arquivo substituído: " when
// a file of that name was there before).
inline constexpr const char* kFileWritten = "Arquivo gravado: ";
inline constexpr const char* kFileReplaced = "Arquivo substituído: ";
// What the folder holds of a run's set when the run did not write every file of it.
inline constexpr const char* kNoFileOfThisRun = "Nenhum arquivo do SIOPS foi gravado nesta geração.";
inline constexpr const char* kFilesOfThisRun = "Gravados nesta geração:";
inline constexpr const char* kEarlierFiles =
    "De uma geração anterior, não desta (continuam na pasta como estavam):";
// The output folder.
inline constexpr const char* kOutputFolderNotGiven = "Informe a pasta onde salvar os arquivos.";
inline constexpr const char* kOutputFolderMissing = "A pasta onde salvar os arquivos não existe: ";
inline constexpr const char* kOutputFolderNotAFolder = "O caminho onde salvar os arquivos não é uma pasta: ";
inline constexpr const char* kNoAccessToFolder =
    "sem permissão para entrar na pasta ou numa pasta acima dela";
inline std::string outputFolderUnreachable(const std::string& folder, const std::string& reason) {
    return "Não foi possível usar a pasta onde salvar os arquivos (" + folder + "): " + reason;
}
// The report's file named on the command line, refused before the run saves or writes anything.
inline constexpr const char* kReportPathNotGiven = "Informe o arquivo PDF do relatório.";
inline std::string reportWindowsPath(const std::string& path) {
    return "O arquivo do relatório está escrito no formato do Windows (" + path +
           "). Informe um arquivo desta máquina, como /home/usuario/SIOPS/relatorio.pdf. Nada foi gravado.";
}
inline std::string reportPathIsAFolder(const std::string& path) {
    return "O arquivo do relatório (" + path + ") é uma pasta: informe o nome do arquivo PDF, como " + path +
           (path.back() == '/' ? "" : "/") + "relatorio.pdf. Nada foi gravado.";
}
inline std::string reportFolderMissing(const std::string& folder) {
    return "A pasta onde gravar o relatório não existe: " + folder + ". Nada foi gravado.";
}
inline std::string reportFolderNotAFolder(const std::string& folder) {
    return "O caminho onde gravar o relatório não é uma pasta: " + folder + ". Nada foi gravado.";
}
inline std::string reportFolderUnusable(const std::string& folder, const std::string& reason) {
    return "Não foi possível usar a pasta onde gravar o relatório (" + folder + "): " + reason +
           ". Nada foi gravado.";
}
// A municipality code other than six digits.
inline std::string municipalityCodeForm(const std::string& code) {
    return "O Código do Município \"" + code +
           "\" não está na forma que o SIOPS aceita: informe os seis dígitos do código do IBGE, sem o "
           "dígito verificador (por exemplo, 221100).";
}
// A folder written the Windows way ("C:\SIOPS\"), as a settings file brought from Windows has it.
inline std::string windowsFolder(const std::string& folder) {
    return "A pasta onde salvar os arquivos está escrita no formato do Windows (" + folder +
           "). Informe uma pasta desta máquina, como /home/usuario/SIOPS/.";
}
// A typed text with a character that the files of the collector and the settings cannot hold.
inline std::string characterNotAccepted(const char* field, const std::string& text,
                                        const std::string& character) {
    return std::string("O campo \"") + field + "\" tem o caractere \"" + character +
           "\", que os arquivos do SIOPS não aceitam: " + text;
}
// A typed text with a control character (a line break, a tab, ...), told by its number.
inline std::string controlCharacterNotAccepted(const char* field, unsigned char character) {
    static const char* const hex = "0123456789ABCDEF";
    return std::string("O campo \"") + field + "\" tem um caractere de controle (U+00" + hex[character >> 4] +
           hex[character & 15] + "), que os arquivos do SIOPS não aceitam.";
}
// A typed text whose bytes are not UTF-8 (typed in a terminal of another encoding, a folder named
// in Latin-1): the settings file would keep other characters than those typed.
inline std::string notUtf8(const char* field) {
    return std::string("O campo \"") + field +
           "\" tem bytes que não formam texto UTF-8, que o arquivo de configurações não guardaria como estão. "
           "Informe-o em UTF-8.";
}
inline constexpr const char* kFieldFolder = "Pasta";
inline constexpr const char* kFieldEntity = "Entidade";
inline constexpr const char* kFieldMunicipalityCode = "Código do Município";
inline constexpr const char* kFieldVersion = "Versão";
// A code-table row with text that a line of the collector file cannot carry.
inline std::string codeTableTextNotAccepted(const std::string& table, std::size_t row, const char* field,
                                            const std::string& problem) {
    return "A tabela \"" + table + "\" está com defeito: na linha " + std::to_string(row) + ", o campo " +
           field + " tem " + problem + ", que o arquivo do SIOPS não aceita. Atualize as tabelas (TABDEF).";
}
inline constexpr const char* kSemicolon = "um ponto e vírgula (;)";
inline constexpr const char* kLineBreak = "uma quebra de linha";
inline std::string characterProblem(const std::string& character) {
    return "o caractere \"" + character + "\"";
}
// A run stopped by Ctrl-C or by the system between two of its steps.
inline constexpr const char* kInterrupted = "Geração interrompida";
inline constexpr const char* kInterruptedAfterFiles =
    "Os arquivos desta geração já tinham sido gravados; a conferência e o histórico dela não foram feitos.";
// A query of a run that was ended before it ran, with nothing that ended it to say (never expected).
inline constexpr const char* kQueryNotRun = "Uma consulta da geração foi encerrada antes de ser executada.";
// What comes after a successful run failed: the run's files stay, and what failed is named.
inline std::string conferenceNotMade(const std::string& reason) {
    return "Os arquivos foram gravados; a conferência não pôde ser feita: " + reason;
}

// The bimester list: position 0..5.
inline constexpr const char* kBimesters[6] = {
    "1º Bimestre (Janeiro -  Fevereiro)", "2º Bimestre (Março - Abril)",
    "3º Bimestre (Maio - Junho)",         "4º Bimestre (Julho - Agosto)",
    "5º Bimestre (Setembro - Outubro)",   "6º Bimestre (Novembro - Dezembro)"};
inline constexpr const char* kChooseMonth = " <Escolha o Mês>";

// Status rows of the passes: + ano (bimester) or + (ano + 1) (following year).
inline constexpr const char* kRevenueBimesterStatus =
    "Receita da Administração Direta - Bimestral - Exercicio ";
inline constexpr const char* kExpenseBimesterStatus =
    "Despeas da Administração Direta - Bimestral - Exercicio ";
inline constexpr const char* kSubFunctionBimesterStatus =
    "Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio ";
inline constexpr const char* kRevenueFollowingStatus = "Receita da Administração Direta - Exercicio ";
inline constexpr const char* kExpenseFollowingStatus = "Despeas da Administração Direta - Exercicio ";
inline constexpr const char* kSubFunctionFollowingStatus =
    "Despeas da Administração Direta - Por SubFunção - Exercicio ";

// The conferência: what the collector files leave out.
inline constexpr const char* kConferenceNothing = "Conferência: nenhuma pendência";
inline constexpr const char* kConferencePrefix = "Conferência: ";  // + N + one of the two below
inline constexpr const char* kConferenceOneFinding = " pendência, R$ ";
inline constexpr const char* kConferenceFindings = " pendências, R$ ";
inline constexpr const char* kConferenceLeftOut = " fora dos arquivos";
inline constexpr const char* kConferenceRevenue = "Receita";
inline constexpr const char* kConferenceExpense = "Despesa";
inline constexpr const char* kConferenceSubFunction = "Despesa por Subfunção";
inline constexpr const char* kReasonNoCode = "Contas com movimento sem código SIOPS";
inline constexpr const char* kReasonNotInTable = "Código que a tabela do bimestre não tem";
inline constexpr const char* kReasonHeading = "Código de título (o coletor não aceita valores)";
inline constexpr const char* kReasonNotInTabcatec = "Categoria que não está na TABCATEC";
inline constexpr const char* kReasonPassedOver = "Linha repetida de um código já gravado";
inline constexpr const char* kReasonRepeatedTableRow =
    "Código repetido na tabela do bimestre (valor gravado mais de uma vez)";
inline constexpr const char* kReasonCategoryInFile = "Código de uma categoria que outro código já gravou";
inline constexpr const char* kConferenceYear = " - exercício ";
// The conferência's columns as a person reads them (the report's words); the JSON and the CSV keep
// the query's column names.
inline constexpr const char* kColumnTitles[][2] = {
    {"ORCADA_INICIAL", "ORC. INICIAL"},
    {"ORCADA_ATUAL", "ORC. ATUAL"},
    {"REALIZADO", "REALIZADO"},
    {"DEDUCOES", "DEDUÇÕES"},
    {"FUNDEB", "FUNDEB"},
    {"ORCADA_INICIAL_ATUAL", "ORC. INICIAL"},
    {"PREV_INICIAL", "DOT. INICIAL"},
    {"PREV_ATUAL", "DOT. ATUAL"},
    {"EMPENHADO", "EMPENHADO"},
    {"LIQUIDADO", "LIQUIDADO"},
    {"PAGO", "PAGO"},
    {"DOTACAO", "DOT. INICIAL"},
};
inline constexpr const char* kConferenceBase = "Na base";
inline constexpr const char* kConferenceFiles = "Nos arquivos";
inline constexpr const char* kConferenceDifference = "Diferença";
inline constexpr const char* kConferenceCode = " - código ";
inline constexpr const char* kConferenceFindingTotal = "Total";
inline constexpr const char* kConferenceCrossFile = "Arquivo de despesa x arquivo por subfunção";
inline constexpr const char* kConferenceSubFunctionShort = "Subfunção";
inline constexpr const char* kConferenceSection = "CONFERÊNCIA";
inline constexpr const char* kConferenceItemHeading = "ITEM";
inline constexpr const char* kConferenceReportTitle = "SIOPS - Conferência";
inline constexpr const char* kConferenceNoRectab =
    "A tabela RECTAB não existe nesta base: as contas de receita aparecem sem descrição.";
inline constexpr const char* kConferenceNoCategoryName =
    "A coluna NOME da TABCATEC não existe nesta base: as categorias aparecem sem descrição.";

}  // namespace siops::msg

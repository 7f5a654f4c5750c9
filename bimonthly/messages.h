#pragma once
// The texts of the bimonthly generation, as the user sees them ("\r" and "\r\n" break lines).

namespace siops::msg {

inline constexpr const char* kCaption = "Atenção";
inline constexpr const char* kChooseBimester = "Escolha o Bimestre de Referência !";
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
// After the success message, when the passes found nothing for the typed entity.
inline constexpr const char* kNothingForEntity = "Nenhum dado encontrado para a entidade ";  // + number
inline constexpr const char* kOutputFolderMissing = "A pasta onde salvar os arquivos não existe: ";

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

}  // namespace siops::msg

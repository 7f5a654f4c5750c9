#pragma once
// Texts of the desktop program's shell windows, byte for byte.

#include "shell/messages.h"

namespace siops::uitext {

inline constexpr const char* kApplicationTitle = msg::kApplicationTitle;
inline constexpr const char* kMainCaption =
    "Ruziziz ar Uvoduriv - SIOPS - Sistema de Informações sobre Orçamentos Públicos e Saúde";
inline constexpr const char* kUpdatedOn = " - Atualizado dia ";
inline constexpr const char* kVersionPrefix = "Versão : ";
inline constexpr const char* kUserPrefix = "Usuário: ";
inline constexpr const char* kInstalledExecutable = "SIOPS_NUVA8_2015.EXE";
inline constexpr const char* kSair = "Sair";
inline constexpr const char* kBimonthlyGroup = "BIMESTRAL";
inline constexpr const char* kBimonthlyButton = "SIOPS BASE ";  // + fiscal year
inline constexpr const char* kBimonthlyButtonInitial = "SIOPS BASE 2016";
inline constexpr const char* kBimonthlyHint = "Impressão dos Anexos";
inline constexpr const char* kRelationshipMenu = "Relacionamento das Tabelas";
inline constexpr const char* kRevenueRelationship = "Relacionamento da Receita Adm Direta";
inline constexpr const char* kExpenseRelationship = "Relacionamento da Despesa Adm Direta";

inline constexpr const char* kWaitCaption = "Aguarde...";
inline constexpr const char* kHelpCaption = "Ajuda";

inline constexpr const char* kEntitySearchCaption = "Pesquisa de Entidades";
inline constexpr const char* kOk = "&Ok";
inline constexpr const char* kCancela = "&Cancela";
inline constexpr const char* kEntityColumn = "EMPRESA";
inline constexpr const char* kNameColumn = "NOME";

// The buttons of a yes/no question.
inline constexpr const char* kSim = "&Sim";
inline constexpr const char* kNao = "&Não";

}  // namespace siops::uitext

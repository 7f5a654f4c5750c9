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
// The menu of a program started from the desktop (not by the accounting system's main module).
inline constexpr const char* kInstallationMenu = "Instalação";
inline constexpr const char* kSwitchInstallation = "Trocar Instalação…";

inline constexpr const char* kWaitCaption = "Aguarde...";
inline constexpr const char* kHelpCaption = "Ajuda";

inline constexpr const char* kEntitySearchCaption = "Pesquisa de Entidades";
inline constexpr const char* kOk = "&Ok";
inline constexpr const char* kCancela = "&Cancela";
inline constexpr const char* kEntityColumn = "EMPRESA";
inline constexpr const char* kNameColumn = "NOME";

// Esc on the main window while the generation window is open, and any close during a run.
inline constexpr const char* kConfirmExit = "A janela de geração está aberta. Deseja sair do programa?";
inline constexpr const char* kWaitForTheRun = "Aguarde o fim da geração";
inline constexpr const char* kAttention = "Atenção";

// A file or folder that the desktop could not open (%1: its path; then one of the reasons).
inline constexpr const char* kCannotOpen = "Não foi possível abrir \"%1\".\r";
inline constexpr const char* kOpenToolMissing =
    "O xdg-open (pacote xdg-utils) não está instalado neste computador.";
inline constexpr const char* kOpenNoProgram =
    "Nenhum programa está configurado para abrir este tipo de arquivo.";
inline constexpr const char* kOpenFailed =
    "O programa padrão não pôde ser aberto (o xdg-open terminou com o código %1).";

// The buttons of a yes/no question.
inline constexpr const char* kSim = "&Sim";
inline constexpr const char* kNao = "&Não";

}  // namespace siops::uitext

/*
 * Holds the Portuguese texts of the first-run window, the folder pickers, demo creation and the
 * installation switch as constexpr C strings. Callers fill %1 with QString::arg, as
 * installation_start.cpp does with kSameInstallation, and convert the UTF-8 bytes with
 * QString::fromUtf8.
 */
#pragma once
// Texts of the desktop program's first-run window and of the switch to another installation, byte
// for byte. "\r" breaks the lines of a message box; %1 is a folder.

namespace siops::uitext {

// The first-run window.
inline constexpr const char* kNoInstallationHeading = "Nenhuma instalação do NUVA foi encontrada";
// Body text under kNoInstallationHeading.
inline constexpr const char* kNoInstallationText =
    "Este programa gera os arquivos do SIOPS a partir das bases de dados do sistema NUVA. Para "
    "isso ele precisa saber onde está a instalação do NUVA: a pasta que tem o arquivo NUVA.INI.";
// Label placed before the list of places searched.
inline constexpr const char* kLookedIn = "Procurado em:";
// In Qt button texts "&" marks the next letter as the Alt accelerator: Alt+E here, Alt+C for
// kCreateDemo, Alt+S for kLeave.
inline constexpr const char* kChooseFolder = "&Escolher Pasta do NUVA…";
inline constexpr const char* kChooseFolderNote =
    "A pasta da instalação do sistema NUVA, neste computador ou na rede, onde está o arquivo NUVA.INI.";
inline constexpr const char* kCreateDemo = "&Criar Instalação de Demonstração…";
inline constexpr const char* kCreateDemoNote =
    "Um município fictício, com as bases de dados de 2016 e 2017 e as tabelas de códigos do SIOPS, "
    "para conhecer o programa.";
inline constexpr const char* kLeave = "&Sair";
// Tells the user the chosen folder is remembered and where the "Instalação" menu is to change it.
inline constexpr const char* kChoiceIsKept =
    "A escolha fica guardada: da próxima vez o programa abre direto na instalação. Para trocar, use "
    "o menu \"Instalação\" da janela principal.";

// The folder pickers.
inline constexpr const char* kChooseFolderTitle =
    "Escolha a pasta da instalação do NUVA (a que tem o NUVA.INI)";
inline constexpr const char* kDemoFolderTitle = "Escolha a pasta onde criar a instalação de demonstração";
// "\r\r" leaves an empty line between the reason a folder is refused and what to pick instead; %1
// is the refused folder.
inline constexpr const char* kNotAnInstallation =
    "A pasta \"%1\" não tem o arquivo NUVA.INI.\r\rEscolha a pasta da instalação do NUVA, a que tem o "
    "arquivo NUVA.INI.";
// The folder does have NUVA.INI here, but this user cannot read it.
inline constexpr const char* kNuvaIniUnreadable =
    "O arquivo NUVA.INI da pasta \"%1\" não pode ser lido por este usuário.\r\rPeça acesso à pasta ao "
    "responsável pelo computador, ou escolha outra pasta.";
inline constexpr const char* kDemoFolderHoldsInstallation =
    "A pasta \"%1\" já tem uma instalação do NUVA (o arquivo NUVA.INI).\r\rPara usá-la, escolha "
    "\"Escolher Pasta do NUVA…\". Para a demonstração, escolha uma pasta vazia.";
inline constexpr const char* kDemoFolderNotWritable =
    "Não é possível gravar na pasta \"%1\".\r\rEscolha uma pasta em que você possa criar arquivos.";
// Unlike the other picker texts this one is a question; the user's answer decides whether the demo
// goes into a folder that is not empty.
inline constexpr const char* kDemoFolderNotEmpty =
    "A pasta \"%1\" não está vazia.\r\rCriar a instalação de demonstração nela assim mesmo? Serão criados "
    "o arquivo NUVA.INI e as pastas ARQ2016, ARQ2017, RTM e TABDEF.";

// Creating the demo installation: one text a step, then the end.
inline constexpr const char* kCreatingIn = "Criando a instalação de demonstração em \"%1\"";
// Four texts, one per creation step, in the order the comment above gives; a step index outside
// 0..3 has no text here.
inline constexpr const char* kDemoSteps[] = {
    "Criando as pastas e o NUVA.INI…",
    "Gravando as tabelas de códigos do SIOPS…",
    "Criando a base de dados do exercício atual…",
    "Criando a base de dados do exercício seguinte…",
};
// A standalone message with no %1.
inline constexpr const char* kDemoFailed = "Não foi possível criar a instalação de demonstração.";

// Switching installations from the main window.
inline constexpr const char* kSameInstallation = "A pasta \"%1\" já é a instalação em uso.";
// %1 is the folder the new process was to open.
inline constexpr const char* kCannotStartAgain =
    "Não foi possível abrir o programa de novo na instalação \"%1\".\r\rAbra-o outra vez pelo menu de "
    "aplicativos.";

}  // namespace siops::uitext

#pragma once
// Texts of the application shell that the user sees, byte for byte. "\r" is one carriage return:
// the message boxes break lines there.

#include <string>

namespace siops::msg {

// The program's title, as the windows, message boxes and reports show it.
inline constexpr const char* kApplicationTitle = "Ruziziz ar Uvoduriv - SIOPS";

// Captions of the message boxes.
inline constexpr const char* kCaptionAttention = "Atenção";
inline constexpr const char* kCaptionStructureError = "ERRO DE ESTRUTURA";

// The text of an error that carries none.
inline constexpr const char* kUnknownError = "erro desconhecido";

// Installation paths and files.
inline constexpr const char* kCannotCreateDirectory = "Não é possível criar o diretório: ";

// The installation the user chose, remembered for the next start.
inline std::string installationNotRemembered(const std::string& settingsFile, const std::string& reason) {
    return "Não foi possível guardar a instalação escolhida em " + settingsFile + ": " + reason;
}
inline constexpr const char* kNoHomeFolder = "a pasta pessoal do usuário não é conhecida (HOME)";
inline constexpr const char* kFolderNameHasLineBreak = "o nome da pasta tem uma quebra de linha";

// The maker's download site, named at the end of the structure messages.
inline constexpr const char* kDownloadSite = "https://www.varentis.com.br/downloads";

// Errors of the in-memory tables, fields and providers.
inline constexpr const char* kKeyViolationInsert =
    "Não foi possível inserir este Registro. Violação de Chave!!";
inline constexpr const char* kMasterHasDetails =
    "Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) cadastro(s).\r\rVerifique e "
    "tente novamente...";
inline constexpr const char* kInvalidDate = "Data inválida, favor redigitá-la.";
inline constexpr const char* kFieldPrefix = "O Campo ";
inline constexpr const char* kMustBeFilledSuffix = " deve ser preenchido!!";
inline constexpr const char* kRecordLocked =
    "Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\rVerifique, ou tente mais "
    "tarde.";
inline constexpr const char* kRecordDeleted = "Este registro foi excluído por outro usuário!!";
inline constexpr const char* kDatasetClosed = "Um Arquivo utilizado por esta janela não está Aberto!!";
inline constexpr const char* kNoDefaultPrinter =
    "ATENÇÃO! Não existe impressora instala ou definida como padrão.";
inline constexpr const char* kFileDoesNotExist = "O Arquivo não existe. -> ";
inline constexpr const char* kNotInEditMode = "O Arquivo não está em modo edição ou inserção!!";
inline constexpr const char* kCannotFocus = "Não é possível focar uma janela invisível ou inexistente!!";
inline constexpr const char* kEmptyDataset = "Operação inválida em uma tabela vazia!!";
inline constexpr const char* kCircularDatalink = "Ocorreu um Circular Datalink!!";
inline constexpr const char* kInvalidNumber = "Número inválido favor redigitá-lo!";
inline constexpr const char* kPrimaryKeyViolation =
    "Violação de chave primária! Código já existe! Verifique! \r";
inline constexpr const char* kInvalidInputValue =
    "Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o conteúdo anterior";
inline constexpr const char* kConnectionFailure = "FALHA DE CONEXÃO. TENTE NOVAMENTE!!";

// The range message: value, field, low and high bound go between these parts.
inline constexpr const char* kRange1 = "O Valor Informado de: <";
inline constexpr const char* kRange2 = "%> é Inválido!!  O Valor do Campo  <";
inline constexpr const char* kRange3 = ">  deve estar entre  <";
inline constexpr const char* kRange4 = ">  e  <";
inline constexpr const char* kRange5 = "%>";
inline constexpr const char* kPercConsumo = "Percentual de Consumo";
inline constexpr const char* kPercPerda = "Percentual da Perda";

// Conversion errors, internal faults and anything else.
inline constexpr const char* kConversionError =
    "Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa permitida! O seguinte "
    "Erro Ocorreu:";
inline constexpr const char* kAccessViolation =
    "Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o módulo que você "
    "está "
    "operando\r e contate seu representante...\r\r";
inline constexpr const char* kOtherError = "O seguinte erro ocorreu.\rErro:";

// The engine's failures that the table of messages does not cover, in the user's words (after
// kOtherError); the file is the one the engine named, empty when it named none.
inline std::string databaseFileNotOpened(const std::string& file) {
    return "O arquivo do banco de dados" + (file.empty() ? std::string() : " \"" + file + "\"") +
           " não pôde ser aberto. Verifique se ele existe e se este usuário tem permissão para abri-lo.";
}
inline constexpr const char* kDatabaseInUse =
    "O banco de dados está em uso por outro programa. Feche o outro programa ou tente novamente mais tarde.";

// The conversion error of a text that is not an integer (shown after kConversionError).
inline std::string notAnInteger(const std::string& text) {
    return "'" + text + "' não é um número inteiro válido";
}

// Structure messages: the database or its table definitions are older than the program.
inline constexpr const char* kUpdateStructure = "Atualize a estrutura dos arquivos!!!";
inline constexpr const char* kHowToUpdate =
    "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!";
inline constexpr const char* kFieldNotFound1 = "O Campo \"";
inline constexpr const char* kFieldNotFound2 = "\" não foi encontrado na tabela ";
inline constexpr const char* kFieldNotFoundEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" pelo "
    "\"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site ";
inline constexpr const char* kFieldType1 = "O Tipo do Campo \"";
inline constexpr const char* kFieldType2 = "\" foi modificado !!  ";
inline constexpr const char* kFieldTypeHow =
    "Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção da Base de Dados\" - \"Correção da "
    "Estrutura\"!!!";
inline constexpr const char* kFieldTypeEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\" pela internet no site ";
inline constexpr const char* kTableUnknown1 = "A Tabela \"";
inline constexpr const char* kTableUnknown2 = "\" não foi encontrada no banco de dados !! ";
inline constexpr const char* kTableUnknownEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" pelo "
    "atualizador automático ou pela internet no site ";
inline constexpr const char* kColumnUnknown1 = "O Campo \"";
inline constexpr const char* kColumnUnknown2 = "\" não foi encontrado na tabela !! ";
inline constexpr const char* kColumnUnknownEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" através do "
    "módulo \"atualizador automático via internet\" ou pelo site ";

// The database client and the private copy of its configuration.
inline std::string clientLibraryNotLoaded(const std::string& library) {
    return "Não foi possível carregar a biblioteca cliente do Firebird: " + library;
}
inline std::string cannotReadFile(const std::string& path) { return "não foi possível ler " + path; }
inline std::string cannotCreate(const std::string& path) { return "não foi possível criar " + path; }
inline std::string cannotCreateFolderIn(const std::string& parent) {
    return "não foi possível criar uma pasta em " + parent;
}
inline std::string cannotWriteFile(const std::string& path) { return "não foi possível gravar " + path; }
inline std::string notAFolder(const std::string& path) { return path + " não é uma pasta"; }
inline std::string ownedByAnotherUser(const std::string& path) { return path + " pertence a outro usuário"; }
inline std::string writableByOthers(const std::string& path) {
    return path + " pode ser alterada por outros usuários";
}
inline std::string localDatabaseNotShared(const std::string& reason) {
    return "Aviso: a base de dados local não poderá ser aberta por dois programas ao mesmo tempo (" + reason +
           ").";
}

}  // namespace siops::msg

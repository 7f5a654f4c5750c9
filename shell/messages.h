/*
 * Holds the Portuguese texts that users see: constants for fixed messages, and inline builders
 * that splice a file, folder, host, value or error number into a sentence. Several messages are
 * pieces that a caller joins in order (the range parts, the field, table and procedure parts, the
 * field prefix and suffix), so their leading and trailing spaces and punctuation matter.
 * quotedName is the shared rule for a name that may be absent: empty gives nothing, and otherwise
 * it gives a space and the name in double quotes.
 */
#pragma once
// Texts of the application shell that the user sees, byte for byte. "\r" is one carriage return:
// the message boxes break lines there.

#include <cerrno>
#include <string>

namespace siops::msg {

// The program's title, as the windows, message boxes and reports show it.
inline constexpr const char* kApplicationTitle = "Ruziziz ar Uvoduriv - SIOPS";

// Captions of the message boxes.
inline constexpr const char* kCaptionAttention = "Atenção";
// The caption over the structure messages that follow kUpdateStructure below.
inline constexpr const char* kCaptionStructureError = "ERRO DE ESTRUTURA";

// The text of an error that carries none.
inline constexpr const char* kUnknownError = "erro desconhecido";

// Installation paths and files.
inline constexpr const char* kCannotCreateDirectory = "Não é possível criar o diretório: ";

// The installation the user chose, remembered for the next start.
inline std::string installationNotRemembered(const std::string& settingsFile, const std::string& reason) {
    // settingsFile and reason go in as given. The reason sits between ": " and ".", so it reads as
    // a lowercase clause with no full stop of its own, like the two clauses below.
    return "Não foi possível guardar a instalação escolhida em " + settingsFile + ": " + reason +
           ". O programa abre nela agora; da próxima vez, a instalação será perguntada de novo.";
}
// Lowercase clauses with no final stop, shaped to fill the reason of installationNotRemembered.
inline constexpr const char* kNoHomeFolder = "a pasta pessoal do usuário não é conhecida (HOME)";
inline constexpr const char* kFolderNameHasLineBreak = "o nome da pasta tem uma quebra de linha";

// The maker's download site, named at the end of the structure messages.
inline constexpr const char* kDownloadSite = "https://www.varentis.com.br/downloads";

// Errors of the in-memory tables, fields and providers.
inline constexpr const char* kKeyViolationInsert =
    "Não foi possível inserir este Registro. Violação de Chave!!";
// "\r\r" leaves a blank line between the sentences in the message box.
inline constexpr const char* kMasterHasDetails =
    "Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) cadastro(s).\r\rVerifique e "
    "tente novamente...";
inline constexpr const char* kInvalidDate = "Data inválida, favor redigitá-la.";
// These two go around a field's name: kFieldPrefix + name + kMustBeFilledSuffix.
inline constexpr const char* kFieldPrefix = "O Campo ";
inline constexpr const char* kMustBeFilledSuffix = " deve ser preenchido!!";
// Each "\r\r" gives a blank line, so the box shows three short paragraphs.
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
// The trailing "\r" makes any text added after it start on a new line.
inline constexpr const char* kPrimaryKeyViolation =
    "Violação de chave primária! Código já existe! Verifique! \r";
// The text tells the user to press Esc after Ok to get the previous value back.
inline constexpr const char* kInvalidInputValue =
    "Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o conteúdo anterior";
inline constexpr const char* kConnectionFailure = "FALHA DE CONEXÃO. TENTE NOVAMENTE!!";

// The range message: value, field, low and high bound go between these parts.
inline constexpr const char* kRange1 = "O Valor Informado de: <";
// kRange2 and kRange5 begin with "%", so the value and the high bound read as percentages and the
// low bound does not. For example, the value 120, kPercPerda, 0 and 100 give "O Valor Informado
// de: <120%> é Inválido!!  O Valor Do Campo  <Percentual da Perda>  deve estar entre  <0>  e
// <100%>".
inline constexpr const char* kRange2 = "%> é Inválido!!  O Valor do Campo  <";
inline constexpr const char* kRange3 = ">  deve estar entre  <";
inline constexpr const char* kRange4 = ">  e  <";
inline constexpr const char* kRange5 = "%>";
// Field labels in the form the range message shows them.
inline constexpr const char* kPercConsumo = "Percentual de Consumo";
inline constexpr const char* kPercPerda = "Percentual da Perda";

// Conversion errors, internal faults and anything else.
inline constexpr const char* kConversionError =
    "Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa permitida! O seguinte "
    "Erro Ocorreu:";
// Ends in "\r\r", so what follows starts after a blank line. kConversionError and kOtherError end
// right after their colon with no space, so any text that follows joins directly.
inline constexpr const char* kAccessViolation =
    "Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o módulo que você "
    "está "
    "operando\r e contate seu representante...\r\r";
inline constexpr const char* kOtherError = "O seguinte erro ocorreu.\rErro:";

// The engine's failures that the table of messages does not cover, in the user's words (after
// kOtherError); the file is the one the engine named, empty when it named none.
inline std::string databaseFileNotOpened(const std::string& file) {
    // Quotes the file itself, with the same result as quotedName: an empty name is left out, and
    // "a.fdb" gives 'O arquivo do banco de dados "a.fdb" não pôde ser aberto...'.
    return "O arquivo do banco de dados" + (file.empty() ? std::string() : " \"" + file + "\"") +
           " não pôde ser aberto. Verifique se ele existe e se este usuário tem permissão para abri-lo.";
}
// A fixed text naming no file; it asks the user to close the other program or try later.
inline constexpr const char* kDatabaseInUse =
    "O banco de dados está em uso por outro programa. Feche o outro programa ou tente novamente mais tarde.";

// The engine's failures in the user's words, decided by its status codes or the system's error
// numbers: what happened and what the user can do. The engine's own text follows after
// kTechnicalDetail.
inline constexpr const char* kTechnicalDetail = "Detalhe técnico: ";
// Nothing inside the name is escaped, so a name holding a double quote shows as it is.
inline std::string quotedName(const std::string& name) {
    return name.empty() ? std::string() : " \"" + name + "\"";
}
// Sends the user to the Caminho_Base_Dados key of NUVA.INI and to the year's folder.
inline std::string databaseNotFound(const std::string& file) {
    return "A base de dados" + quotedName(file) +
           " não existe (o arquivo ou uma das pastas do caminho não foi encontrado). Verifique no NUVA.INI o "
           "caminho das bases de dados (Caminho_Base_Dados) e se o arquivo está na pasta do exercício.";
}
// Asks for read and write permission on both the file and its folder.
inline std::string databaseNoPermission(const std::string& file) {
    return "Este usuário não tem permissão para abrir a base de dados" + quotedName(file) +
           ". Peça ao responsável pelo computador permissão de leitura e gravação no arquivo e na sua pasta.";
}
// Says the file, its folder or the disk refuses writes, and names both ways out: removing the
// read-only mark or granting write permission.
inline std::string databaseReadOnly(const std::string& file) {
    return "A base de dados" + quotedName(file) +
           " está somente para leitura: o arquivo, sua pasta ou o disco não aceita gravação. Tire a marca de "
           "somente leitura ou dê a este usuário permissão de gravação no arquivo e na sua pasta.";
}
// Covers an empty, incomplete or damaged file alike and points to the last backup.
inline std::string databaseDamaged(const std::string& file) {
    return "O arquivo" + quotedName(file) +
           " não é uma base de dados que possa ser aberta: está vazio, incompleto ou danificado. Restaure a "
           "última cópia de segurança da base de dados ou procure o suporte.";
}
// The path, like the file in the builders above, is optional through quotedName.
inline std::string databasePathLoop(const std::string& path) {
    return "O caminho da base de dados" + quotedName(path) +
           " passa por um atalho (link simbólico) que leva de volta a ele mesmo. Corrija o atalho ou o "
           "caminho das bases de dados no NUVA.INI.";
}
// Asks for shorter folder names and a corrected path in NUVA.INI.
inline std::string databasePathTooLong(const std::string& path) {
    return "O caminho da base de dados" + quotedName(path) +
           " é longo demais para o sistema. Use pastas de nomes mais curtos e corrija o caminho no NUVA.INI.";
}
// Offers two remedies: a local Caminho_Base_Dados for this computer, or the Servidor key pointing
// to where the databases are.
inline std::string databaseWindowsPath(const std::string& path) {
    return "O caminho da base de dados" + quotedName(path) +
           " está no formato do Windows, que não vale neste computador. Corrija no NUVA.INI o caminho das "
           "bases de dados (Caminho_Base_Dados) com a pasta deste computador, ou informe o servidor "
           "(Servidor) onde estão as bases.";
}
// The three host messages take an optional host through quotedName and all send the user to the
// Servidor key of NUVA.INI or to the network.
inline std::string serverUnreachable(const std::string& host) {
    return "O servidor do banco de dados" + quotedName(host) +
           " não respondeu: ele pode estar desligado, o Firebird parado nele ou a porta bloqueada. Verifique "
           "o servidor e o nome e a porta informados no NUVA.INI (Servidor); depois tente novamente.";
}
// Unlike serverUnreachable, this says the name itself was not found on the network.
inline std::string hostNotFound(const std::string& host) {
    return "O servidor do banco de dados" + quotedName(host) +
           " não foi encontrado na rede. Verifique o nome do servidor no NUVA.INI (Servidor) e a rede; "
           "depois tente novamente.";
}
// Here the connection worked and then dropped.
inline std::string connectionLost(const std::string& host) {
    return "A conexão com o servidor do banco de dados" + quotedName(host) +
           " foi interrompida: o servidor foi parado ou reiniciado, ou a rede caiu. Tente novamente; se "
           "continuar, verifique o servidor e a rede.";
}
// A fixed text asking the user to wait for the maintenance to end.
inline constexpr const char* kDatabaseShutdown =
    "A base de dados foi fechada pelo servidor (desligamento ou manutenção). Aguarde o fim da manutenção e "
    "tente novamente.";
// Names SIOPS_DB_USER and SIOPS_DB_PASSWORD, the variables that databaseLogin reads.
inline constexpr const char* kLoginRefused =
    "O servidor do banco de dados recusou o usuário e a senha deste módulo. Peça ao responsável pelo "
    "servidor que cadastre no Firebird o usuário do módulo SIOPS, ou informe o usuário e a senha certos "
    "em SIOPS_DB_USER e SIOPS_DB_PASSWORD.";
// The entity number is only an example, inside the message itself.
inline constexpr const char* kNumberOutOfRange =
    "Um número informado é grande demais para o campo da base de dados (por exemplo, um número de entidade "
    "com dígitos a mais). Corrija o número e tente novamente.";
// Unlike the builders above, the root is always quoted, so an empty root shows as "".
inline std::string engineRootMissing(const std::string& root) {
    return "A variável de ambiente FIREBIRD indica a pasta \"" + root +
           "\", que não existe; sem ela o Firebird não encontra os próprios arquivos. Corrija a variável "
           "FIREBIRD (ou apague-a, para usar o Firebird instalado) e abra o programa de novo.";
}
// Names the engine's character sets as the missing files.
inline constexpr const char* kEngineIncomplete =
    "O Firebird deste computador não encontrou os próprios arquivos (os conjuntos de caracteres). "
    "Reinstale o Firebird ou verifique a variável de ambiente FIREBIRD.";
// Empty text adds nothing. Otherwise "\r\r" leaves a blank line before kTechnicalDetail and the
// engine's text.
inline std::string engineFailureDetail(const std::string& text) {
    return text.empty() ? std::string() : std::string("\r\r") + kTechnicalDetail + text;
}

// A stored procedure missing from the database: a structure message like the table's.
inline constexpr const char* kProcedureUnknown1 = "O Procedimento \"";
// Joined around the procedure's name, as kProcedureUnknown1 + name + kProcedureUnknown2, with a
// trailing space for what follows.
inline constexpr const char* kProcedureUnknown2 = "\" não foi encontrado no banco de dados !! ";

// A file or folder that the system refused (its error number told in words), and what to do.
inline std::string fileSystemFailure(const std::string& path, int error) {
    // Each error number in the switch gets a reason and a remedy. EACCES and EPERM share one text,
    // as do ENOSPC and EDQUOT. For example, fileSystemFailure("/x", ENOENT) gives 'Não foi
    // possível usar "/x": uma das pastas do caminho não existe. Verifique o caminho.'.
    std::string why;
    switch (error) {
        case ENOTDIR:
            why = "uma parte do caminho é um arquivo, não uma pasta. Escolha uma pasta nova ou vazia.";
            break;
        case EEXIST:
            why = "já existe um arquivo com esse nome. Escolha outro nome ou outra pasta.";
            break;
        case ENOENT:
            why = "uma das pastas do caminho não existe. Verifique o caminho.";
            break;
        case EACCES:
        case EPERM:
            why = "este usuário não tem permissão para isso. Escolha uma pasta em que possa gravar.";
            break;
        case ENOSPC:
        case EDQUOT:
            why = "o disco está cheio. Libere espaço e tente novamente.";
            break;
        case EROFS:
            why = "o disco não aceita gravação. Escolha outra pasta.";
            break;
        case ENAMETOOLONG:
            why = "o caminho é longo demais. Use pastas de nomes mais curtos.";
            break;
        case ELOOP:
            why =
                "o caminho passa por um atalho (link simbólico) que leva de volta a ele mesmo. Corrija o "
                "atalho ou escolha outra pasta.";
            break;
        case EISDIR:
            why = "é uma pasta, não um arquivo. Escolha um arquivo.";
            break;
        default:
            // Any other number is shown as it is, for example "(erro 5)".
            why = "o sistema recusou a operação (erro " + std::to_string(error) + ").";
            break;
    }
    return "Não foi possível usar" + quotedName(path) + ": " + why;
}

// A database whose entity record is of another year than the one NUVA.INI names for it.
inline std::string databaseOfAnotherYear(const std::string& file, const std::string& found,
                                         const std::string& expected) {
    // An empty found year shows "(não informado)". The file is always quoted, and expected goes in
    // unquoted.
    return "A base de dados \"" + file + "\" é do exercício " + (found.empty() ? "(não informado)" : found) +
           ", não do exercício " + expected +
           " que o NUVA.INI indica para ela (Ano). Nada foi gravado. Verifique se o arquivo da base de dados "
           "é o do exercício certo.";
}

// The settings taken from environment variables, refused or ignored.
inline std::string firebirdModeRefused(const std::string& value) {
    // The value is quoted exactly as the variable held it, even when empty.
    return "A variável de ambiente SIOPS_FIREBIRD_MODE vale \"" + value +
           "\", que não é um modo do Firebird. Use SuperClassic (o padrão), Classic ou Super (em "
           "maiúsculas ou minúsculas), ou retire a variável. Nenhuma base de dados foi aberta.";
}
// maximum is written in decimal, so a maximum of 16 reads "de 1 a 16". This text only describes
// the range; it does not check it.
inline std::string queriesParallelIgnored(const std::string& value, unsigned maximum) {
    return "Aviso: a variável de ambiente SIOPS_QUERIES_PARALLEL vale \"" + value +
           "\", que não é um número inteiro de 1 a " + std::to_string(maximum) +
           "; ela foi ignorada, e o número de consultas ao mesmo tempo é o padrão (o número de processadores).";
}

// The conversion error of a text that is not an integer (shown after kConversionError).
inline std::string notAnInteger(const std::string& text) {
    // Single quotes here, where the other builders use double quotes.
    return "'" + text + "' não é um número inteiro válido";
}

// Structure messages: the database or its table definitions are older than the program.
inline constexpr const char* kUpdateStructure = "Atualize a estrutura dos arquivos!!!";
// Gives the menu path to the database update in the main module.
inline constexpr const char* kHowToUpdate =
    "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!";
// These pieces join as kFieldNotFound1 + field + kFieldNotFound2 + table. Each "End" text ends
// with "site " and its trailing space, so the download site can follow.
inline constexpr const char* kFieldNotFound1 = "O Campo \"";
inline constexpr const char* kFieldNotFound2 = "\" não foi encontrado na tabela ";
inline constexpr const char* kFieldNotFoundEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" pelo "
    "\"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site ";
// Joined as kFieldType1 + field + kFieldType2, with a trailing space for kFieldTypeHow.
inline constexpr const char* kFieldType1 = "O Tipo do Campo \"";
inline constexpr const char* kFieldType2 = "\" foi modificado !!  ";
inline constexpr const char* kFieldTypeHow =
    "Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção da Base de Dados\" - \"Correção da "
    "Estrutura\"!!!";
// Unlike kFieldNotFoundEnd and kTableUnknownEnd, this one does not name TABDEF.
inline constexpr const char* kFieldTypeEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\" pela internet no site ";
inline constexpr const char* kTableUnknown1 = "A Tabela \"";
inline constexpr const char* kTableUnknown2 = "\" não foi encontrada no banco de dados !! ";
inline constexpr const char* kTableUnknownEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" pelo "
    "atualizador automático ou pela internet no site ";
inline constexpr const char* kColumnUnknown1 = "O Campo \"";
// Ends the sentence without a table name, where kFieldNotFound2 expects the table's name after it.
inline constexpr const char* kColumnUnknown2 = "\" não foi encontrado na tabela !! ";
inline constexpr const char* kColumnUnknownEnd =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" através do "
    "módulo \"atualizador automático via internet\" ou pelo site ";

// The database client and the private copy of its configuration.
inline std::string clientLibraryNotLoaded(const std::string& library) {
    // The library's name follows ": " as given.
    return "Não foi possível carregar a biblioteca cliente do Firebird: " + library;
}
// Lowercase clauses with no final stop, shaped to go where a reason goes, such as inside
// lockFolderUnusable's parentheses.
inline std::string cannotReadFile(const std::string& path) { return "não foi possível ler " + path; }
inline std::string cannotCreate(const std::string& path) { return "não foi possível criar " + path; }
inline std::string cannotCreateFolderIn(const std::string& parent) {
    return "não foi possível criar uma pasta em " + parent;
}
inline std::string cannotWriteFile(const std::string& path) { return "não foi possível gravar " + path; }
inline std::string notAFolder(const std::string& path) { return path + " não é uma pasta"; }
inline std::string ownedByAnotherUser(const std::string& path) { return path + " pertence a outro usuário"; }
inline std::string writableByOthers(const std::string& path) {
    // "alterada" agrees with "pasta", so the text reads right for a folder.
    return path + " pode ser alterada por outros usuários";
}
// A local database file that is not there (its quoted name is the one a message names).
inline std::string databaseFileMissing(const std::string& file) {
    // The file is always quoted, even when empty.
    return "O arquivo do banco de dados \"" + file + "\" não existe.";
}
// The engine's lock folder of a local database (see firebird_environment.h).
inline std::string lockFolderUnusable(const std::string& folder, const std::string& reason) {
    // The reason goes in parentheses, and a single "\r" starts the remedy. The remedy offers two
    // ways out: group write permission, or one absolute FIREBIRD_LOCK shared by every session.
    return "As bases de dados locais não podem ser abertas: o Firebird não consegue usar a pasta de "
           "bloqueios \"" +
           folder + "\" (" + reason +
           ").\r"
           "Para resolver: dê a este usuário permissão de gravação nessa pasta e nos arquivos dentro dela "
           "(por exemplo, por um grupo comum a todos os usuários desta instalação), ou defina a variável "
           "de ambiente FIREBIRD_LOCK com uma mesma pasta, que todos possam gravar, para a sessão de todos "
           "os usuários e programas que abrem estas bases (por exemplo em /etc/environment): dois "
           "programas com pastas de bloqueios diferentes danificam a base.";
}
// An existing lock folder that users outside the installation could change (see firebird_environment.cpp).
inline std::string lockFolderOpenToAll(const std::string& folder, const std::string& owner) {
    // The suggested command, chmod o-rwx, takes read, write and search away from everyone outside
    // the owner and the group. The folder is pasted into it in double quotes.
    return "As bases de dados locais não foram abertas: a pasta de bloqueios do Firebird \"" + folder +
           "\" pode ser alterada por qualquer usuário desta máquina, e quem a altera pode danificar as bases "
           "desta instalação.\rPara resolver: o dono da pasta (" +
           owner + ") ou o administrador a fecha aos outros usuários, com: chmod o-rwx \"" + folder + "\"";
}
// The suggested chgrp command moves the folder to the installation's group.
inline std::string lockFolderOfAnotherGroup(const std::string& folder, const std::string& group,
                                            const std::string& installationGroup) {
    return "As bases de dados locais não foram abertas: a pasta de bloqueios do Firebird \"" + folder +
           "\" pode ser alterada pelo grupo " + group + ", que não é o grupo da instalação (" +
           installationGroup +
           "), e quem a altera pode danificar as bases desta instalação.\rPara resolver: "
           "o administrador passa a pasta ao grupo da instalação, com: chgrp " +
           installationGroup + " \"" + folder + "\"";
}
// Offers two remedies: add the owner to the installation's group, or delete the folder while every
// program using these databases is closed.
inline std::string lockFolderOfAnOutsider(const std::string& folder, const std::string& owner,
                                          const std::string& installationGroup) {
    return "As bases de dados locais não foram abertas: a pasta de bloqueios do Firebird \"" + folder +
           "\" pertence ao usuário " + owner + ", que não é do grupo da instalação (" + installationGroup +
           "), e quem a altera pode danificar as bases desta instalação.\rPara resolver: o administrador "
           "põe esse usuário no grupo " +
           installationGroup +
           " ou, com todos os programas que usam estas bases fechados, apaga a pasta (ela é criada de novo "
           "na próxima abertura).";
}
// A warning that begins "Aviso:", reporting that the folder was closed to other users.
inline std::string lockFolderClosedToOthers(const std::string& folder) {
    return "Aviso: a pasta de bloqueios do Firebird \"" + folder +
           "\" podia ser alterada por qualquer usuário desta máquina; ela foi fechada aos outros usuários.";
}
// Explains why only a path starting with "/" is accepted.
inline std::string lockVariableNotAbsolute(const std::string& value) {
    return "As bases de dados locais não foram abertas: a variável de ambiente FIREBIRD_LOCK (\"" + value +
           "\") não é um caminho completo. Cada pasta de onde um programa fosse iniciado daria outra pasta de "
           "bloqueios, e dois programas com pastas de bloqueios diferentes danificam a base.\rPara resolver: "
           "defina FIREBIRD_LOCK com o caminho completo da pasta, começando por \"/\".";
}
// Integer division rounds down to whole MB: 1572864 bytes shows 1 MB, and anything under 1048576
// shows 0 MB.
inline std::string lockFolderNoRoom(const std::string& folder, unsigned long long bytes) {
    return "As bases de dados locais não foram abertas: não há espaço livre no disco da pasta de bloqueios "
           "do Firebird \"" +
           folder + "\" (o Firebird precisa de " + std::to_string(bytes / (1024ULL * 1024ULL)) +
           " MB livres nele).\rPara resolver: libere espaço nesse disco e tente novamente. Nada foi alterado.";
}
// Tells the user to restart the program to open the other installation.
inline std::string databaseOfAnotherInstallation(const std::string& database, const std::string& folder) {
    return "A base de dados \"" + database +
           "\" é de outra instalação que a aberta antes por este "
           "programa (pasta de bloqueios \"" +
           folder +
           "\"). Feche o programa e abra-o de novo para "
           "usar esta instalação.";
}
// A warning whose reason goes inside the closing parentheses.
inline std::string localDatabaseNotShared(const std::string& reason) {
    return "Aviso: a base de dados local não poderá ser aberta por dois programas ao mesmo tempo (" + reason +
           ").";
}

}  // namespace siops::msg

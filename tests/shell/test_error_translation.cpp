/*
 * Checks that translateError and translateException turn an error's kind and text into the
 * Portuguese UserMessage shown to the user: its text, caption, icon, show flag and reconnect flag.
 * A table of rows drives the first test, and each row pairs a kind and source text with the whole
 * expected message. Further tests cover messages that stay hidden and exceptions mapped by their
 * type. They also cover engine status vectors classified by fb::classifyStatus before translation,
 * filesystem errors, and malformed texts that must neither throw nor yield invalid UTF-8. The
 * builder helpers rebuild the long structure-error texts so that rows can compare whole strings.
 */
#include <gtest/gtest.h>
#include <ibase.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include "shell/encoding.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/messages.h"

namespace siops {
namespace {

// Shared tails of the structure-error messages, spliced into several builders below; any change
// here must match the translator's wording byte for byte.
const std::string kDownload = "\"https://www.varentis.com.br/downloads\" - \"Downloads\".";
const std::string kHow =
    "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!";

// Expected text for a dataset "Field 'X' not found". The quoted field name and the text before the
// colon (the table, e.g. "qrX" in "qrX: Field ...") are inserted. Lines are split by a bare
// carriage return, as in every expected text here.
std::string fieldNotFound(const std::string& field, const std::string& table) {
    return "O Campo \"" + field + "\" não foi encontrado na tabela " + table +
           "!! \rAtualize a estrutura dos arquivos!!!\r" + kHow +
           "\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
           "pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site " +
           kDownload;
}

// Expected text when a field's type no longer matches; only the field name is inserted and no
// table is named.
std::string fieldTypeChanged(const std::string& field) {
    return "O Tipo do Campo \"" + field +
           "\" foi modificado !!  \rAtualize a estrutura dos arquivos!!!\rEntre no \"Módulo Principal\"- "
           "Menu "
           "\"Utilitarios\"-\"Correção da Base de Dados\" - \"Correção da Estrutura\"!!!\r\rCaso a "
           "atualização "
           "não resolver o problema, atualize a \"Definição das tabelas\" pela internet no site " +
           kDownload;
}

// Expected text for an unknown table. Unlike the other builders it ends with a space after
// kDownload, and an empty name gives empty quotes, as the last test pins for a bare "Table
// unknown".
std::string tableUnknown(const std::string& table) {
    return "A Tabela \"" + table +
           "\" não foi encontrada no banco de dados !! \rAtualize a estrutura dos arquivos!!!\r" + kHow +
           "\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
           "pelo atualizador automático ou pela internet no site " +
           kDownload + " ";
}

// Expected text for an unknown column. The rows take the name from the line after "Column unknown"
// in the engine text, and no table is named.
std::string columnUnknown(const std::string& column) {
    return "O Campo \"" + column +
           "\" não foi encontrado na tabela !! \rAtualize a estrutura dos arquivos!!!\r" + kHow +
           "\r\rCaso a atualização não resolver o problema, atualize a \"Definição das tabelas\"-\"TABDEF\" "
           "através do módulo \"atualizador automático via internet\" ou pelo site " +
           kDownload;
}

// Concatenates s n times; n of zero or less gives an empty string. Used to build names longer than
// the translator keeps.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Expected text for a range error: v is the value, f the field's shown name, l and h the bounds.
// The two "%" signs follow v and h for every field, whatever it holds. Mapped names appear for
// PercConsumo and PercPerda, while other fields keep their raw name (e.g. BIMESTRE).
std::string range(const std::string& v, const std::string& f, const std::string& l, const std::string& h) {
    return "O Valor Informado de: <" + v + "%> é Inválido!!  O Valor do Campo  <" + f +
           ">  deve estar entre  <" + l + ">  e  <" + h + "%>";
}

// One row of the table test. A row that omits the last members expects the "Atenção" caption, an
// information icon and no reconnect, and the test asserts these defaults too.
struct Case {
    const char* name;
    ErrorKind kind;
    std::string text;
    std::string expected;
    const char* caption = "Atenção";
    MessageIcon icon = MessageIcon::Information;
    bool reconnect = false;
};

// Caption expected on every structure-error row, whether its kind is Dataset, Database or Other.
const char* const kStructure = "ERRO DE ESTRUTURA";

// Built once on first call as a function-local static and returned by reference. Dataset rows
// follow the translator's table, and the row before the conversion cases shows that the first
// matching entry wins when a text holds two markers.
const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        // The dataset table, in its order.
        {"FieldNotFound", ErrorKind::Dataset, "qrX: Field 'CONTA_SIOPS_2016' not found",
         fieldNotFound("CONTA_SIOPS_2016", "qrX"), kStructure},
        {"FieldNotFoundAnyCase", ErrorKind::Dataset, "cdsR: Field 'A' Not Found", fieldNotFound("A", "cdsR"),
         kStructure},
        {"FieldType", ErrorKind::Dataset, "qrX: Field 'VALOR' is not of the expected type",
         fieldTypeChanged("VALOR"), kStructure},
        {"KeyViolationExactly", ErrorKind::Dataset, "Key violation",
         "Não foi possível inserir este Registro. Violação de Chave!!", "Atenção", MessageIcon::Warning},
        {"MasterHasDetails", ErrorKind::Dataset, "Master has detail records. Cannot delete or modify.",
         "Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) cadastro(s).\r\rVerifique "
         "e "
         "tente novamente..."},
        {"InvalidDate", ErrorKind::Dataset, "'31/02/2016' is not a valid date",
         "Data inválida, favor redigitá-la."},
        {"MustHaveAValue", ErrorKind::Dataset, "Field 'NOME' must have a value",
         "O Campo 'NOME' deve ser preenchido!!"},
        {"RecordLocked", ErrorKind::Dataset, "Record locked by another user. Table: X",
         "Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\rVerifique, ou tente "
         "mais "
         "tarde."},
        {"RecordDeleted", ErrorKind::Dataset, "Record/Key deleted",
         "Este registro foi excluído por outro usuário!!"},
        {"FieldValueRequired", ErrorKind::Dataset, "Field value required. Field: NOME",
         "O Campo NOME deve ser preenchido!!"},
        {"ClosedDataset", ErrorKind::Dataset, "Cannot perform this operation on a closed dataset",
         "Um Arquivo utilizado por esta janela não está Aberto!!"},
        {"NoPrinter", ErrorKind::Dataset, "There is no default printer currently selected",
         "ATENÇÃO! Não existe impressora instala ou definida como padrão."},
        {"TableDoesNotExist", ErrorKind::Dataset, "Table does not exist. File: C:\\X\\TAB.DB",
         "O Arquivo não existe. -> C:\\X\\TAB.DB"},
        {"NotInEditMode", ErrorKind::Dataset, "Dataset not in edit or insert mode",
         "O Arquivo não está em modo edição ou inserção!!"},
        {"CannotFocus", ErrorKind::Dataset, "Cannot focus a disabled or invisible window",
         "Não é possível focar uma janela invisível ou inexistente!!"},
        {"EmptyDataset", ErrorKind::Dataset, "Cannot perform this operation on an empty dataset",
         "Operação inválida em uma tabela vazia!!"},
        {"CircularDatalinks", ErrorKind::Dataset, "Circular datalinks are not allowed",
         "Ocorreu um Circular Datalink!!"},
        {"InvalidFloat", ErrorKind::Dataset, "'1,2x' is not a valid floating point value",
         "Número inválido favor redigitá-lo!"},
        {"KeyViolationInALongerText", ErrorKind::Dataset, "Key violation.\nDuplicate key in CADCLI",
         "Violação de chave primária! Código já existe! Verifique! \rKey violation.\nDuplicate key in "
         "CADCLI"},
        {"InvalidInputValue", ErrorKind::Dataset, "Invalid input value.  Use escape key to abandon changes",
         "Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o conteúdo "
         "anterior"},
        {"RangePercConsumo", ErrorKind::Dataset,
         "150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100",
         range("150", "Percentual de Consumo", "0", "100")},
        {"RangePercPerda", ErrorKind::Dataset,
         "-1,5 is not a valid value for field 'PercPerda'. The allowed range is 0 to 99,9",
         range("-1,5", "Percentual da Perda", "0", "99,9")},
        {"RangeOtherField", ErrorKind::Dataset,
         "7 is not a valid value for field 'BIMESTRE'. The allowed range is 1 to 6",
         range("7", "BIMESTRE", "1", "6")},
        {"UnableToComplete", ErrorKind::Dataset, "unable to complete network request to host \"srv\".",
         "FALHA DE CONEXÃO. TENTE NOVAMENTE!!unable to complete network request to host \"srv\".", "Atenção",
         MessageIcon::Information, true},
        {"UnknownDatasetText", ErrorKind::Dataset, "Something else happened", "Something else happened"},
        // Order of the rows: the first that holds decides.
        {"FieldNotFoundBeforeKeyViolation", ErrorKind::Dataset, "qrK: Field 'K' not found; Key violation",
         fieldNotFound("K", "qrK"), kStructure},

        // Conversion errors, internal faults and anything else.
        {"Conversion", ErrorKind::Conversion, "'abc' is not a valid integer value",
         "Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa permitida! O "
         "seguinte "
         "Erro Ocorreu:'abc' is not a valid integer value"},
        {"ColumnUnknown", ErrorKind::Database,
         "Dynamic SQL Error\nSQL error code = -206\nColumn unknown\nCONTA_SIOPS_2016\nAt line 1, column 8",
         columnUnknown("CONTA_SIOPS_2016"), kStructure},
        {"TableUnknown", ErrorKind::Database,
         "Dynamic SQL Error\nSQL error code = -204\nTable unknown\nTABEMPRESA\nAt line 1, column 15",
         tableUnknown("TABEMPRESA"), kStructure},
        {"TableUnknownAtTheEnd", ErrorKind::Other, "TABLE UNKNOWN\nCADX", tableUnknown("CADX"), kStructure},
        {"DatabaseOther", ErrorKind::Database, "violation of FOREIGN KEY constraint \"FK_1\"",
         "O seguinte erro ocorreu.\rErro:violation of FOREIGN KEY constraint \"FK_1\""},
        {"OtherDoesNotUseTheDatasetTable", ErrorKind::Other, "Key violation",
         "O seguinte erro ocorreu.\rErro:Key violation"},
    };
    return list;
}

// Every row must be shown, and caption, icon and reconnect are compared along with the text. "Key
// violation" alone gives a warning icon, while inside a longer text it gives another message
// followed by the original. "unable to complete" asks to reconnect. A dataset text matching no row
// comes back unchanged, and an Other text never uses the dataset table.
TEST(ErrorTranslation, EachKnownTextGivesItsMessage) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const UserMessage m = translateError(c.kind, c.text);
        EXPECT_TRUE(m.show);
        EXPECT_EQ(m.text, c.expected);
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.reconnect, c.reconnect);
    }
}

// An access violation is hidden unless the third argument is true; then its message is shown with
// the original text after two carriage returns. An empty dataset text and a SilentAbort exception
// are hidden.
TEST(ErrorTranslation, SomeErrorsShowNothing) {
    EXPECT_FALSE(translateError(ErrorKind::AccessViolation, "Access violation at address 0").show);
    const UserMessage debug =
        translateError(ErrorKind::AccessViolation, "Access violation at address 0", true);
    EXPECT_TRUE(debug.show);
    EXPECT_EQ(
        debug.text,
        "Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o módulo que você "
        "está operando\r e contate seu representante...\r\rAccess violation at address 0");
    EXPECT_FALSE(translateError(ErrorKind::Dataset, "").show);
    EXPECT_FALSE(translateException(SilentAbort()).show);
}

// The kind comes from the exception: datasetError, conversionError and databaseError keep their
// kinds. A std::runtime_error or std::bad_alloc falls to the generic "O seguinte erro ocorreu"
// form with its what() text appended.
TEST(ErrorTranslation, ExceptionsAreTranslatedByTheirKind) {
    EXPECT_EQ(translateException(datasetError("Record/Key deleted")).text,
              "Este registro foi excluído por outro usuário!!");
    EXPECT_TRUE(startsWith(translateException(conversionError("x")).text, "Data ou Número Inválido."));
    EXPECT_EQ(translateException(std::runtime_error("disco cheio")).text,
              "O seguinte erro ocorreu.\rErro:disco cheio");
    EXPECT_EQ(translateException(std::bad_alloc()).text,
              std::string("O seguinte erro ocorreu.\rErro:") + std::bad_alloc().what());
    EXPECT_EQ(translateException(databaseError("Table unknown\nT1")).caption, "ERRO DE ESTRUTURA");
}

// The engine's failures that the table does not cover, classified by their status codes and the
// system's error numbers among them (never by the English texts): the message says in Portuguese what
// happened and what to do, names what the engine named, and has the engine's text only after it.
TEST(ErrorTranslation, EngineFailuresWithoutARowAreToldInPortuguese) {
    using fb::StatusCode;
    // The path every I/O row names; the Portuguese messages are built with it, so they must find
    // it among the status arguments.
    const std::string file = "/dados/NUVA2017.FDB";
    // Builds the isc_io_error entry that opens each I/O status vector, with the operation and the
    // path as its arguments; the entry after it carries the detail code and, in its third member,
    // the system error number.
    const auto io = [&](const char* operation) { return StatusCode{isc_io_error, {operation, file}, 0}; };
    // One engine failure: the status vector, the engine's English text, the class classifyStatus
    // must return, and a prefix the message must start with.
    struct Case {
        const char* name;
        std::vector<StatusCode> status;
        std::string text;  // the engine's message
        DbFailure failure;
        std::string message;  // what the message begins with
        bool reconnect = false;
    };
    // Opens most expected messages; conversion and connection failures begin with their own
    // headers instead.
    const std::string other = msg::kOtherError;
    // The errno in the second entry decides the file class: ENOENT and ENOTDIR both give NotFound.
    // The same isc_no_priv gives ReadOnly for a database but None for a table. Network rows name
    // the host from the first entry's argument and set reconnect.
    const Case cases[] = {
        {"missing file",
         {io("open"), {isc_io_open_err, {}, ENOENT}},
         "I/O error during \"open\" operation for file \"/dados/NUVA2017.FDB\"\nError while trying to open "
         "file\nNo "
         "such file or directory",
         DbFailure::NotFound,
         other + msg::databaseNotFound(file)},
        {"a folder of the path is a file",
         {io("open"), {isc_io_open_err, {}, ENOTDIR}},
         "I/O error",
         DbFailure::NotFound,
         other + msg::databaseNotFound(file)},
        {"no permission",
         {io("open"), {isc_io_open_err, {}, EACCES}},
         "I/O error",
         DbFailure::NoPermission,
         other + msg::databaseNoPermission(file)},
        {"read-only disk",
         {io("open"), {isc_io_open_err, {}, EROFS}},
         "I/O error",
         DbFailure::ReadOnly,
         other + msg::databaseReadOnly(file)},
        // A server passes the system's error as text only: not told apart.
        {"a file a server could not open",
         {io("open"), {isc_io_open_err, {"No such file or directory"}, 0}},
         "I/O error",
         DbFailure::FileNotOpened,
         other + msg::databaseFileNotOpened(file)},
        {"read-write access refused",
         {{isc_no_priv, {"read-write", "database", file}, 0}},
         "no permission for read-write access to database /dados/NUVA2017.FDB",
         DbFailure::ReadOnly,
         other + msg::databaseReadOnly(file)},
        {"a table's privilege is no file matter",
         {{isc_no_priv, {"SELECT", "TABLE", "RECDIS"}, 0}},
         "no permission for SELECT access to TABLE RECDIS",
         DbFailure::None,
         other + "no permission"},
        {"a file cut short",
         {io("read"), {isc_random, {"File size is less than expected"}, 0}},
         "I/O error",
         DbFailure::Damaged,
         other + msg::databaseDamaged(file)},
        {"not a database",
         {{isc_bad_db_format, {file}, 0}},
         "file /dados/NUVA2017.FDB is not a valid database",
         DbFailure::Damaged,
         other + msg::databaseDamaged(file)},
        {"symbolic-link loop",
         {io("open"), {isc_io_open_err, {}, ELOOP}},
         "I/O error",
         DbFailure::PathLoop,
         other + msg::databasePathLoop(file)},
        {"path too long",
         {io("open"), {isc_io_open_err, {}, ENAMETOOLONG}},
         "I/O error",
         DbFailure::PathTooLong,
         other + msg::databasePathTooLong(file)},
        {"wrong login",
         {{isc_login, {}, 0}},
         "Your user name and password are not defined.",
         DbFailure::Login,
         other + msg::kLoginRefused},
        {"number out of range",
         {{isc_dsql_error, {}, 0},
          {isc_sqlerr, {}, 0},
          {isc_arith_except, {}, 0},
          {isc_numeric_out_of_range, {}, 0}},
         "Dynamic SQL Error\nSQL error code = -303\narithmetic exception, numeric overflow, or string "
         "truncation",
         DbFailure::OutOfRange,
         std::string(msg::kConversionError) + "\r" + msg::kNumberOutOfRange},
        {"procedure missing",
         {{isc_dsql_error, {}, 0},
          {isc_sqlerr, {}, 0},
          {isc_dsql_procedure_err, {}, 0},
          {isc_random, {"RECEITA_NIVEL"}, 0}},
         "Dynamic SQL Error\nSQL error code = -204\nProcedure unknown\nRECEITA_NIVEL",
         DbFailure::ProcedureMissing,
         "O Procedimento \"RECEITA_NIVEL\" não foi encontrado no banco de dados !! "},
        {"engine files missing",
         {{isc_bad_dpb_content, {}, 0}, {isc_charset_not_found, {"WIN1252"}, 0}},
         "bad parameters on attach or create database\nCHARACTER SET WIN1252 is not defined",
         DbFailure::EngineFiles,
         other + msg::kEngineIncomplete},
        {"server down",
         {{isc_network_error, {"srv"}, 0}, {isc_net_connect_err, {}, 0}},
         "Unable to complete network request to host \"srv\".\nFailed to establish a connection.",
         DbFailure::ServerUnreachable,
         std::string(msg::kConnectionFailure) + "\r" + msg::serverUnreachable("srv"),
         true},
        {"unknown server",
         {{isc_network_error, {"C"}, 0}, {isc_net_lookup_err, {}, 0}},
         "Unable to complete",
         DbFailure::HostNotFound,
         std::string(msg::kConnectionFailure) + "\r" + msg::hostNotFound("C"),
         true},
        {"connection lost",
         {{isc_network_error, {"srv"}, 0}, {isc_net_read_err, {}, 0}},
         "Error reading data from the connection.",
         DbFailure::Network,
         std::string(msg::kConnectionFailure) + "\r" + msg::connectionLost("srv"),
         true},
        {"object in use",
         {{335544453L, {}, 0}},
         "unsuccessful metadata update\nobject TABLE \"RECDIS\" is in use",
         DbFailure::InUse,
         other + msg::kDatabaseInUse},
    };
    // Classifies each status, then passes the class and its subject to databaseError, so the
    // classifier and the translator are tested together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fb::Classified classified = fb::classifyStatus(c.status);
        EXPECT_EQ(classified.failure, c.failure);
        const UserMessage m =
            translateException(databaseError(c.text, classified.failure, classified.subject));
        // rfind with position 0 returns 0 only when the text begins with the expected prefix, so
        // anything may follow it.
        EXPECT_EQ(m.text.rfind(c.message, 0), 0u) << m.text;
        EXPECT_EQ(m.reconnect, c.reconnect);
        // The engine's text, where it is shown, comes after the Portuguese as detail.
        if (const std::size_t english = m.text.find(c.text);
            c.failure != DbFailure::None && english != std::string::npos) {
            // Applies only to classified rows whose message contains the engine's text; a None row
            // or a message without that text skips the check.
            EXPECT_GT(english, m.text.find(msg::kTechnicalDetail)) << m.text;
        }
    }
    // The same codes without their arguments give the same classes.
    EXPECT_EQ(fb::classifyStatus(std::vector<long>{isc_login}), DbFailure::Login);
    // Classification needs no arguments for these codes, and a second numeric code reaches InUse
    // as well as the one in the table.
    EXPECT_EQ(fb::classifyStatus(std::vector<long>{335544992L}), DbFailure::InUse);
}

// A file or folder that the system refuses: its error number in words, with what to do.
TEST(ErrorTranslation, FileSystemErrorsAreToldByTheirErrorNumber) {
    // An ENOTDIR error in the generic category. The message must start with kOtherError plus
    // fileSystemFailure for the path and number, and must say in words that a part of the path is
    // a file.
    const std::filesystem::filesystem_error e("cannot create directories", "/tmp/arquivo/ARQ2016",
                                              std::error_code(ENOTDIR, std::generic_category()));
    const UserMessage m = translateException(e);
    EXPECT_EQ(m.text.rfind(
                  std::string(msg::kOtherError) + msg::fileSystemFailure("/tmp/arquivo/ARQ2016", ENOTDIR), 0),
              0u)
        << m.text;
    EXPECT_NE(m.text.find("é um arquivo, não uma pasta"), std::string::npos) << m.text;
}

// Texts that lack the markers a row expects give shorter or empty names, never an error, and never
// cut a character in two.
TEST(ErrorTranslation, TextsOfAnUnexpectedShapeNeverRaise) {
    // Each text holds a row's marker without the parts around it: quotes that never close, markers
    // without their colons, range phrases out of order, embedded NUL bytes, a two-byte character
    // cut after its first byte, and stray continuation bytes.
    const std::vector<std::string> texts = {
        "",
        "Field",
        "Field 'x",
        "Field 'ÇÃO",
        ": Field 'x' not found",
        "Field not found",
        "Field is not of the expected type",
        "must have a value",
        "x must have a value",
        "Field 'ÁÉÍÓÚ must have a value",
        "Field value required",
        "Field value required Field:",
        "Field value required. Field: ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ",
        "Field: Field value required",
        "Table does not exist",
        "Table does not exist File:",
        "is not a valid value for field",
        "The allowed range is",
        "The allowed range is is not a valid value for field",
        "to is not a valid value for field 'X'. The allowed range is 0 to 1",
        "custo is not a valid value for field 'custo'. The allowed range is 0 to 1",
        "5 is not a valid value for field 'ÇÃ'. The allowed range is ção",
        "is not a valid value for field to",
        "Table unknown",
        "TABLE UNKNOWN",
        "Table unknown\n",
        "unknown Column unknown",
        "Column unknown",
        "Column unknown\n\nx",
        "UNABLE TO COMPLETE",
        std::string("\0Field\0not found", 16),
        "\xC3",  // a cut character
        "\x80\x80 Field 'x' not found",
    };
    // Every text runs under every kind with the third argument true, so even access violations
    // produce text. Output must be valid UTF-8 whenever the input is, while invalid input only has
    // to not throw.
    for (const auto kind : {ErrorKind::Dataset, ErrorKind::Conversion, ErrorKind::AccessViolation,
                            ErrorKind::Database, ErrorKind::Other}) {
        for (const auto& t : texts) {
            SCOPED_TRACE(t);
            UserMessage m;
            EXPECT_NO_THROW(m = translateError(kind, t, true));
            if (isValidUtf8(t)) {
                EXPECT_TRUE(isValidUtf8(m.text)) << m.text;
            }
        }
    }
    // A few of them, to the letter.
    EXPECT_EQ(translateError(ErrorKind::Dataset, "Field 'x").text, "Field 'x");
    // At most q + 27 characters of the name, counted as characters, not bytes.
    EXPECT_EQ(translateError(ErrorKind::Dataset, "Field value required. Field: " + repeat("Ç", 80)).text,
              "O Campo " + repeat("Ç", 50) + " deve ser preenchido!!");
    // "Table unknown" with nothing after it still gives the table message, with an empty name.
    EXPECT_EQ(translateError(ErrorKind::Database, "Table unknown").text, tableUnknown(""));
    // A value that ends in "to" shifts where the bounds are cut: the low bound comes out empty and
    // the high bound takes the rest of the text, and this exact output is pinned.
    EXPECT_EQ(
        translateError(ErrorKind::Dataset,
                       "custo is not a valid value for field 'custo'. The allowed range is 0 to 1")
            .text,
        range("custo", "custo", "", "is not a valid value for field 'custo'. The allowed range is 0 to 1"));
}

}  // namespace
}  // namespace siops

/*
 * Turns errno values, error codes and exceptions into Portuguese reasons for the user. The errno
 * overload holds the table of texts. The error_code overload uses that table only for the system
 * and generic categories. exceptionReason picks the error code (and a path) out of the standard
 * library's system and filesystem exceptions and sends it through the same table; any other
 * exception keeps its own what() text.
 */
#include "shell/system_error_text.h"

#include <cerrno>
#include <filesystem>

namespace siops {

// Values that share one text sit on stacked case labels. Every value not listed, negative numbers
// included, falls to the default. For example, 9999 gives "erro do sistema 9999".
std::string systemErrorText(int error) {
    switch (error) {
        case 0:
            return "nenhum erro";
        case EPERM:
            return "operação não permitida a este usuário";
        case ENOENT:
            return "o arquivo ou a pasta não existe";
        case EINTR:
            return "a operação foi interrompida";
        case EIO:
            return "erro de leitura ou gravação no disco";
        case ENXIO:
        case ENODEV:
            return "o dispositivo não existe ou não está conectado";
        case E2BIG:
            return "a lista de argumentos é longa demais";
        case EBADF:
            return "o arquivo não está aberto";
        case EAGAIN:
            return "o recurso está ocupado no momento; tente novamente";
        case ENOMEM:
            return "memória insuficiente";
        case EACCES:
            return "permissão negada";
        case EFAULT:
            return "endereço inválido";
        case EBUSY:
            return "o arquivo ou o dispositivo está em uso";
        case EEXIST:
            return "já existe um arquivo ou uma pasta com esse nome";
        case EXDEV:
            return "a origem e o destino estão em discos diferentes";
        case ENOTDIR:
            return "uma parte do caminho não é uma pasta";
        case EISDIR:
            return "é uma pasta";
        case EINVAL:
            return "argumento inválido";
        case ENFILE:
        case EMFILE:
            return "arquivos abertos demais";
        case ENOTTY:
            return "operação imprópria para este arquivo";
        case ETXTBSY:
            return "o arquivo está em uso por um programa";
        case EFBIG:
            return "o arquivo passou do tamanho permitido";
        case ENOSPC:
            return "não há espaço livre no disco";
        case ESPIPE:
            return "o arquivo não permite posicionamento";
        case EROFS:
            return "o disco é só de leitura";
        case EMLINK:
            return "ligações demais para o arquivo";
        case EPIPE:
            return "o outro lado fechou a comunicação";
        case EDEADLK:
            return "o bloqueio levaria a uma espera sem fim";
        case ENAMETOOLONG:
            return "o nome é longo demais";
        case ENOLCK:
            return "não há bloqueios de arquivo disponíveis";
        case ENOSYS:
        case ENOTSUP:
            return "operação não suportada";
        case ENOTEMPTY:
            return "a pasta não está vazia";
        case ELOOP:
            return "o caminho tem ligações simbólicas demais (uma ligação em círculo?)";
        case EOVERFLOW:
            return "o valor é grande demais para o tipo de dado";
        case EILSEQ:
            return "sequência de caracteres inválida";
        case ENOTSOCK:
            return "não é um socket";
        case EADDRINUSE:
            return "o endereço já está em uso";
        case EADDRNOTAVAIL:
            return "o endereço não está disponível";
        case ENETDOWN:
            return "a rede está fora do ar";
        case ENETUNREACH:
            return "a rede não pode ser alcançada";
        case ECONNABORTED:
            return "a conexão foi interrompida";
        case ECONNRESET:
            return "a conexão foi encerrada pelo outro lado";
        case ENOBUFS:
            return "não há espaço de memória para a comunicação";
        case ETIMEDOUT:
            return "o tempo de espera se esgotou";
        case ECONNREFUSED:
            return "a conexão foi recusada";
        case EHOSTDOWN:
            return "o computador está desligado";
        case EHOSTUNREACH:
            return "o computador não pode ser alcançado";
        case ESTALE:
            return "o arquivo da pasta de rede não está mais disponível";
        case EDQUOT:
            return "a cota de disco do usuário acabou";
        case ECANCELED:
            return "a operação foi cancelada";
        default:
            return "erro do sistema " + std::to_string(error);
    }
}

// On POSIX both accepted categories carry plain errno numbers, so their values go straight to the
// table. A code of any other category is never looked up there, because its numbers need not mean
// the same errno; one with value 5 gives "erro 5".
std::string systemErrorText(const std::error_code& code) {
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return systemErrorText(code.value());
    return "erro " + std::to_string(code.value());
}

std::string exceptionReason(const std::exception& e) {
    // The filesystem check must come before the system_error one: filesystem_error derives from
    // system_error, and the reverse order would drop the path.
    if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        // path1 is preferred; path2 is used only when path1 is empty. With neither set, only the
        // reason is returned.
        const std::string path = (fe->path1().empty() ? fe->path2() : fe->path1()).string();
        // For example, EACCES on "/dados/x" gives "\"/dados/x\": permissão negada".
        return path.empty() ? systemErrorText(fe->code())
                            : "\"" + path + "\": " + systemErrorText(fe->code());
    }
    if (const auto* se = dynamic_cast<const std::system_error*>(&e)) return systemErrorText(se->code());
    // Any other exception, the program's own included, is shown with its what() text unchanged.
    return e.what();
}

}  // namespace siops

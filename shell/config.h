#pragma once
// Installation paths and configuration. The program has no settings of its own for locating data:
// it reads the configuration file NUVA.INI (section "NUVA") of the accounting system beside which it
// is installed, afresh on every call, so that a change the accounting system's main module makes
// (of the year, say) counts at the next call.
//
// Values of NUVA.INI are Windows paths and keep their backslashes. On this platform a root written
// with "/" (and no "\") gets "/" wherever a "\" would be appended to it.

#include <functional>
#include <optional>
#include <string>

#include "shell/errors.h"

namespace siops {

// The program's own directory, with a trailing "/": the installation fixed for this process
// (shell/installation.h: the one the user chose, or remembered from last time) when there is one,
// else the directory named by the environment variable NUVA_CONFIG_DIR when it is set and not blank
// (the command line's --config-dir sets it), else the directory of the running executable.
std::string programDirectory();

// The path of the entry of dir whose name equals name without regard to case (the exact name first);
// dir + name when there is none. dir ends with a separator.
std::string fileInDirectory(const std::string& dir, const std::string& name);

// The hook that installs the application-wide exception handler; PASTA_CONFIGURACAO calls it on every
// call, so the handler is in place once the configuration directory has been resolved. The hook must
// be idempotent. The desktop program sets it; without it nothing is installed.
void setExceptionHandlerInstaller(std::function<void()> installer);

// The directory, ending with a separator, in which the configuration file fileName is to be opened:
// the program directory, or in terminal-services mode (TERMINAL_SERVICES=S in the program directory's
// NUVA.INI) a per-user copy under APPDATA + "/Varentis/NUVA_8/". The per-user copy is made once and
// never overwritten; when it cannot be made (or APPDATA is unset) the program directory is the answer.
std::string PASTA_CONFIGURACAO(const std::string& fileName, bool forceCopy);

// One key of section "NUVA" of the configuration file, read afresh; the default when the key or the
// file is missing.
std::string readNuvaKey(const std::string& key, const std::string& defaultValue = "");

// What keeps the configuration file from being used, in the user's words, naming the folder searched
// or the file read: the folder missing or no folder, no NUVA.INI in it, a file that cannot be read,
// or one that is no configuration the program can use (not text, no section NUVA, no Ano or an Ano
// that is no year, no Caminho_Base_Dados, or in server mode no Diretorio_Servidor). Nothing when the
// file can be used. The lookups themselves never refuse a file: without one every key takes its
// default. fileMissing, when given, is set to whether the problem is that there is no file to read
// (the folder missing or no folder, no NUVA.INI in it), as opposed to one that is there and
// unusable.
std::optional<std::string> configurationProblem(bool* fileMissing = nullptr);

// The end of a start-up that cannot go on because of the configuration file: its problem and the
// start-up's own message have been shown and the program was asked to end. Silent, as the silent
// abort is; a command line ends with an error status and says nothing more.
class ConfigurationAbort : public SilentAbort {};

// Turns a directory code ("D", "B", "BS", "TD", "DA3", ... without regard to case) into a directory
// or database location for the fiscal year of the configuration file; empty text for a code the mode
// does not know. A relative path of this platform in Diretorio_Servidor, Diretorio_Servidor_TABDEF
// and (in local mode) Caminho_Base_Dados is taken from the folder of the program directory's
// NUVA.INI, never from the working directory. May create one directory (raising "Não é possível criar o
// diretório: " + path when it cannot); raises the integer conversion error when a rule computes a year from a
// year or suffix that is not an integer.
std::string RETORNA_CAMINHO(const std::string& code);

}  // namespace siops

#pragma once
// How this process sets up the Firebird client before its first use, so that it works on real
// installations:
//
// - File names are UTF-8 on this platform. The engine converts them with the process's character
//   type, which is the C locale (ASCII) until someone calls setlocale: a folder such as
//   "SÃO JOÃO DO PIAUÍ" could not be opened. When LC_CTYPE is not a UTF-8 one, it becomes "C.UTF-8".
// - The accounting system keeps the year's database open while this program runs beside it. The
//   embedded engine in its default mode ("Super") holds a database file for one process alone; in
//   "SuperClassic" the engines of several processes share it. The program runs the embedded engine
//   from a Firebird root folder of its own: a copy of the installed root's firebird.conf with
//   ServerMode = SuperClassic, its character-set library copied (the engine refuses one it reaches
//   through a link), and links to everything else. The folder is private to the user (under
//   $XDG_CACHE_HOME or ~/.cache, mode 0700, checked to be the user's own) and is named after what
//   it was made from, so a change of the installed configuration makes a new one. The environment
//   variable FIREBIRD then names it, for this process and the programs it starts.
//
// Settings: SIOPS_FIREBIRD_MODE ("SuperClassic", the default, or "Classic"; "Super" leaves the
// installed configuration alone) and FIREBIRD (the installed root to start from, when Firebird is
// not where Debian puts it).

#include <string>

namespace siops::fb {

// Does the above once per process; called before the client library is first used (the two
// programs call it first thing, and the first connection does too). Never raises: when the private
// root cannot be made, the installed configuration is used as it is.
void prepareClient();

}  // namespace siops::fb

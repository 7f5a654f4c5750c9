#pragma once
// The settings the programs take from environment variables, each checked where it is read: a value
// that would change what the engine does is refused; one that only tunes speed is warned of and
// left for its default.

#include <optional>
#include <string>
#include <vector>

namespace siops {

// SIOPS_FIREBIRD_MODE: how the embedded engine opens a database file. The engine's own names, in
// any case: "Super" (or "ThreadedDedicated"), which holds the file alone; "SuperClassic" (or
// "ThreadedShared", the default) and "Classic" (or "MultiProcess"), which let several processes
// open it.
struct FirebirdModeSetting {
    std::string mode;                    // the engine's name for it; the default when refused
    std::optional<std::string> refusal;  // the variable's value is none of the names
};
FirebirdModeSetting firebirdModeSetting();

// SIOPS_QUERIES_PARALLEL: how many of a run's queries may run at once, a whole number from 1 to
// kMaxQueriesParallel; unset or refused, the machine's cores decide.
inline constexpr unsigned kMaxQueriesParallel = 64;
struct QueriesParallelSetting {
    std::optional<unsigned> width;       // the value given, when it is one
    std::optional<std::string> warning;  // the value given is not one: said, the default used
};
QueriesParallelSetting queriesParallelSetting();

// What is wrong with the environment's settings, for a program to say before it opens anything:
// refusals end the program; warnings are said once and the program goes on.
struct EnvironmentProblems {
    std::vector<std::string> refusals;
    std::vector<std::string> warnings;
};
EnvironmentProblems environmentProblems();

}  // namespace siops

/*
 * Reads the program's two environment settings and collects what is wrong with them.
 * firebirdModeSetting trims the value and matches it, ignoring case, against kModeNames, turning
 * each alias into the name written to the configuration. queriesParallelSetting accepts only a
 * plain decimal number within range. environmentProblems calls both and sorts their texts into
 * refusals and warnings.
 */
#include "shell/environment_settings.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "shell/encoding.h"
#include "shell/messages.h"

namespace siops {
namespace {

// The engine's names of its modes, each with the one this program writes into its configuration.
constexpr std::array<std::pair<const char*, const char*>, 6> kModeNames = {{
    {"Super", "Super"},
    {"ThreadedDedicated", "Super"},
    {"SuperClassic", "SuperClassic"},
    {"ThreadedShared", "SuperClassic"},
    {"Classic", "Classic"},
    {"MultiProcess", "Classic"},
}};

bool sameNoCase(const std::string& a, const char* b) { return upperAscii(a) == upperAscii(b); }

}  // namespace

FirebirdModeSetting firebirdModeSetting() {
    // Unset, empty or refused, the mode stays SuperClassic; only a refusal carries a text.
    FirebirdModeSetting setting{"SuperClassic", std::nullopt};
    const char* value = std::getenv("SIOPS_FIREBIRD_MODE");
    if (!value || !*value) return setting;
    const std::string given = trimBlanks(value);
    for (const auto& [name, mode] : kModeNames)
        if (sameNoCase(given, name)) {
            setting.mode = mode;
            return setting;
        }
    // The message quotes the value as given, before trimming.
    setting.refusal = msg::firebirdModeRefused(value);
    return setting;
}

QueriesParallelSetting queriesParallelSetting() {
    QueriesParallelSetting setting;
    const char* value = std::getenv("SIOPS_QUERIES_PARALLEL");
    if (!value || !*value) return setting;
    const std::string given = trimBlanks(value);
    unsigned long number = 0;
    // At most four digits keeps the running number far from overflow before the range test. For
    // example, "065" gives 65 and draws a warning, and "0" is refused as well.
    bool whole = !given.empty() && given.size() <= 4;
    for (const char c : given) {
        if (c < '0' || c > '9') {
            whole = false;
            break;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (whole && number >= 1 && number <= kMaxQueriesParallel)
        setting.width = static_cast<unsigned>(number);
    else
        setting.warning = msg::queriesParallelIgnored(value, kMaxQueriesParallel);
    return setting;
}

EnvironmentProblems environmentProblems() {
    EnvironmentProblems problems;
    if (const FirebirdModeSetting mode = firebirdModeSetting(); mode.refusal)
        problems.refusals.push_back(*mode.refusal);
    if (const QueriesParallelSetting parallel = queriesParallelSetting(); parallel.warning)
        problems.warnings.push_back(*parallel.warning);
    return problems;
}

}  // namespace siops

/*
 * Gives the program its database login and its lock wait from environment variables, with a fixed
 * default for each.
 */
#include "shell/login_settings.h"

#include <cstdlib>
#include <string>

namespace siops {
namespace {

// The accounting system's defaults for this module's login.
constexpr const char* kDefaultUser = "TQGQSDH5";
constexpr const char* kDefaultPassword = "tmqz";
constexpr const char* kDefaultRole = "RoleName";

// A variable that is unset and one set to empty text both give the default.
std::string setting(const char* variable, const char* defaultValue) {
    const char* v = std::getenv(variable);
    return v && *v ? std::string(v) : std::string(defaultValue);
}

}  // namespace

DatabaseLogin databaseLogin() {
    return {setting("SIOPS_DB_USER", kDefaultUser), setting("SIOPS_DB_PASSWORD", kDefaultPassword),
            setting("SIOPS_DB_ROLE", kDefaultRole)};
}

int databaseLockTimeout() {
    const std::string v = setting("SIOPS_DB_LOCK_TIMEOUT", "5");
    char* end = nullptr;
    // strtol skips leading blanks, so " 7" gives 7.
    const long seconds = std::strtol(v.c_str(), &end, 10);
    // Falls back to 5 for any text that is not wholly a decimal number from 0 to 3600: "12s" stops
    // at 's', "-1" fails the range, "4000" is too large.
    if (end == v.c_str() || *end || seconds < 0 || seconds > 3600) return 5;
    return static_cast<int>(seconds);
}

}  // namespace siops

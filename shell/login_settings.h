#pragma once
// The login with which the program attaches to the accounting databases. The values are settings:
// the environment variables SIOPS_DB_USER, SIOPS_DB_PASSWORD and SIOPS_DB_ROLE, each defaulting to
// the login the accounting system sets up for this module. The password is never printed, logged or
// shown.

#include <string>

namespace siops {

struct DatabaseLogin {
    std::string user;
    std::string password;
    std::string role;
};

DatabaseLogin databaseLogin();

// How long a save waits for an account that another user's transaction holds, in seconds: the
// setting SIOPS_DB_LOCK_TIMEOUT (0: not at all), 5 when it is not set or not a number.
int databaseLockTimeout();

}  // namespace siops

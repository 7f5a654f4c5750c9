#pragma once
// A Firebird server of the test's own, on a free loopback port, so that a test can stop it in the
// middle of a run without touching the server other tests share. It runs /usr/sbin/firebird with a
// configuration folder of its own (FIREBIRD: firebird.conf with its port, bound to 127.0.0.1, and
// its own copy of the security database holding the program's login) and a lock folder of its own
// (FIREBIRD_LOCK). The destructor ends it, whatever happened.

#include <sys/types.h>

#include <string>

namespace siops::test {

class OwnFirebirdServer {
public:
    // True when this machine can run one (the server program and a security database to copy).
    static bool available();
    // A loopback port where nothing listens now.
    static int freePort();

    // Prepares the configuration under dir and starts the server; raises std::runtime_error when it
    // does not come up.
    explicit OwnFirebirdServer(const std::string& dir);
    ~OwnFirebirdServer();
    OwnFirebirdServer(const OwnFirebirdServer&) = delete;
    OwnFirebirdServer& operator=(const OwnFirebirdServer&) = delete;

    int port() const { return port_; }
    // The server part of a database location: "127.0.0.1/<port>".
    std::string address() const { return "127.0.0.1/" + std::to_string(port_); }
    bool running() const { return pid_ > 0; }

    // Ends the server with the signal (SIGTERM: stopped; SIGKILL: died) and waits for it.
    void stop(int signal);
    // Holds it still (SIGSTOP): it answers nobody until it is stopped.
    void pause();
    // Lets a server held still answer again.
    void resume();
    // Starts it again, on the same port with the same configuration (after stop).
    void start();

private:
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace siops::test

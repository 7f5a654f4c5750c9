#pragma once
// SIGINT, SIGTERM and SIGHUP are taken by one thread of the program that waits for them, never by
// their default action. They are blocked in every thread (the mask is inherited, so install() runs
// before any thread is started): delivered to a thread of the embedded database engine, they would
// make it end its attachments (a run would then report a lost connection that never happened) or
// leave its shutdown waiting forever.
//
// While a handler is set, the first signal is recorded (received()) and handed to it, on the
// listening thread; the work in progress asks received() between its steps and ends cleanly. A
// second signal, or a signal while no handler is set, ends the process at once with 128 + signal.

#include <functional>

namespace siops::stopsignals {

void install();
// In a child process between fork and exec: the signals as a program expects to find them (the
// blocked mask is inherited across exec, and a program started from here would ignore them).
void unblockInChild();
void setHandler(std::function<void(int signal)> handler);  // empty: no handler
int received();                                            // 0 until a handled signal arrives

// A handler for one scope.
class Handling {
public:
    explicit Handling(std::function<void(int)> handler) { setHandler(std::move(handler)); }
    ~Handling() { setHandler({}); }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;
};

}  // namespace siops::stopsignals

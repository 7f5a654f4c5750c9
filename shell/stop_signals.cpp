#include "shell/stop_signals.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace siops::stopsignals {
namespace {

std::mutex handlerMutex;
std::function<void(int)> currentHandler;
std::atomic<int> firstSignal{0};

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void listen(sigset_t set) {
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        // Called under the lock, so that a handler is never called once setHandler() has replaced
        // it (what it refers to may be gone by then). Handlers only record and post.
        std::lock_guard lock(handlerMutex);
        int none = 0;
        if (!currentHandler || !firstSignal.compare_exchange_strong(none, signal)) std::_Exit(128 + signal);
        currentHandler(signal);
    }
}

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = stopSet();
        if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
        std::thread(listen, set).detach();
    });
}

void unblockInChild() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void setHandler(std::function<void(int)> handler) {
    std::lock_guard lock(handlerMutex);
    currentHandler = std::move(handler);
}

int received() { return firstSignal.load(); }

}  // namespace siops::stopsignals

/*
 * Owns two thread pools and a list of stop callbacks. shutdown runs the stops first, so that tasks
 * which never end on their own are told to end, and then joins both pools.
 */
#include "shell/runtime.hpp"

#include <algorithm>
#include <thread>

namespace quartela::shell {

namespace {
unsigned pick_task_threads(unsigned requested) {
    if (requested != 0) return requested;
    // hardware_concurrency may report 0 when it is unknown, and the floor of 4 covers that. Two
    // cores give 4 threads; sixteen give 16.
    return std::max(4u, std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads)
    : tasks_(pick_task_threads(task_threads)), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::on_shutdown(std::function<void()> stop) {
    {
        std::lock_guard lock(stops_mutex_);
        if (!shutting_down_) {
            stops_.push_back(std::move(stop));
            return;
        }
    }
    stop();
}

void Runtime::shutdown() {
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard lock(stops_mutex_);
        shutting_down_ = true;
        stops.swap(stops_);
    }
    // The stops run outside the mutex with shutting_down_ already set. An on_shutdown call made
    // from inside a stop therefore runs its callback at once rather than queueing it where it
    // would never be called.
    for (auto& stop : stops) stop();
    tasks_.join();
    blocking_.join();
}

Runtime& Runtime::global() {
    // Never destroyed: detached tasks (the sync server) may outlive main's locals.
    static Runtime* runtime = new Runtime();
    return *runtime;
}

}  // namespace quartela::shell

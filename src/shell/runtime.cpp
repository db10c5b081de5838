#include "shell/runtime.hpp"

#include <algorithm>
#include <thread>

namespace quartela::shell {

namespace {
unsigned pick_task_threads(unsigned requested) {
    if (requested != 0) return requested;
    return std::max(4u, std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads)
    : tasks_(pick_task_threads(task_threads)), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
    tasks_.join();
    blocking_.join();
}

Runtime& Runtime::global() {
    // Never destroyed: detached tasks (the sync server) may outlive main's locals.
    static Runtime* runtime = new Runtime();
    return *runtime;
}

}  // namespace quartela::shell

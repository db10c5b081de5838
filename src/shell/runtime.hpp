// The asynchronous runtime shared by the page's host commands and the sync server:
// a multi-threaded pool for tasks and a separate pool for blocking file work.
#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quartela::shell {

class Runtime {
public:
    // task_threads == 0 picks max(4, hardware threads).
    explicit Runtime(unsigned task_threads = 0, unsigned blocking_threads = 8);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The task pool's executor: asio coroutines and handlers (the sync server) run here.
    boost::asio::thread_pool::executor_type executor() { return tasks_.get_executor(); }
    // The pool for blocking file work; callers post to it and resume on their own executor.
    boost::asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

    // Starts a detached task on the task pool; nothing waits for it.
    void spawn(std::function<void()> task) { boost::asio::post(tasks_, std::move(task)); }

    // Registers `stop`, called at the start of shutdown() (at once when shutdown has begun):
    // a task that never ends by itself (a listening server) is told to end there, so that the
    // join can finish. `stop` must not wait for the runtime's threads.
    void on_shutdown(std::function<void()> stop);

    // Calls the registered stops, then waits for every queued task to finish and joins the
    // threads.
    void shutdown();

    // The process-wide runtime (created on first use).
    static Runtime& global();

private:
    boost::asio::thread_pool tasks_;
    boost::asio::thread_pool blocking_;
    std::mutex stops_mutex_;
    std::vector<std::function<void()>> stops_;
    bool shutting_down_ = false;
};

}  // namespace quartela::shell

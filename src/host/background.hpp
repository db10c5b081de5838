// Runs blocking file work on the runtime's blocking pool from a task coroutine, which waits
// for it without holding a task thread.
#pragma once

#include "shell/runtime.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quartela::host {

inline constexpr const char* BACKGROUND_TASK_FAILED = "background task failed";

namespace detail {

// The work's failure as the awaiting coroutine sees it: a std::exception unchanged, anything
// else as "background task failed".
inline std::exception_ptr background_failure() {
    try {
        throw;
    } catch (const std::exception&) {
        return std::current_exception();
    } catch (...) {
        return std::make_exception_ptr(std::runtime_error(BACKGROUND_TASK_FAILED));
    }
}

}  // namespace detail

// Inside a coroutine, never write a lambda or a braced temporary within the co_await
// expression itself: GCC 12 destroys such a temporary twice. Name it first:
//     auto work = [path] { ... };
//     auto result = co_await run_in_background(runtime, std::move(work));
//
// co_await run_in_background(runtime, work): `work()` runs on the blocking pool; its result
// (or failure) comes back to the awaiting coroutine on that coroutine's own executor.
template <class F, class Result = std::invoke_result_t<F&>>
boost::asio::awaitable<Result> run_in_background(shell::Runtime& runtime, F work) {
    if constexpr (std::is_void_v<Result>) {
        return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(std::exception_ptr)>(
            [&runtime](auto handler, F work) {
                boost::asio::post(runtime.blocking_executor(), [handler = std::move(handler),
                                                                work = std::move(work)]() mutable {
                    std::exception_ptr failure;
                    try {
                        work();
                    } catch (...) {
                        failure = detail::background_failure();
                    }
                    auto executor = boost::asio::get_associated_executor(handler);
                    boost::asio::post(executor, [handler = std::move(handler), failure]() mutable {
                        std::move(handler)(failure);
                    });
                });
            },
            boost::asio::use_awaitable, std::move(work));
    } else {
        return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                           void(std::exception_ptr, Result)>(
            [&runtime](auto handler, F work) {
                boost::asio::post(runtime.blocking_executor(), [handler = std::move(handler),
                                                                work = std::move(work)]() mutable {
                    std::exception_ptr failure;
                    Result result{};
                    try {
                        result = work();
                    } catch (...) {
                        failure = detail::background_failure();
                    }
                    auto executor = boost::asio::get_associated_executor(handler);
                    boost::asio::post(executor, [handler = std::move(handler), failure,
                                                 result = std::move(result)]() mutable {
                        std::move(handler)(failure, std::move(result));
                    });
                });
            },
            boost::asio::use_awaitable, std::move(work));
    }
}

}  // namespace quartela::host

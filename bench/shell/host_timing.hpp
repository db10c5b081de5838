// Benchmark build only: where the host's time goes in a command, on the wall clock that the
// page's performance.timeOrigin also follows, so that host and page moments share one timeline.
//
//   every command of the wrapped handler is recorded: when it reached the handler, when its
//   reply was made, when the reply was handed to the bridge (after its ASCII escaping)
//   bench_host_timings {}       answers the records so far, oldest first:
//                               [{name, receivedUs, producedUs, handedUs, bytes, ok}]
//   bench_sql_select_timed {db, query}
//                               runs the select again on a connection of its own (the SQL plugin
//                               of the program answers its calls outside the command handler)
//                               and answers {hostMs, bytes}: the worker's time to make the reply
#pragma once

#include "shell/app.hpp"
#include "shell/sql_plugin.hpp"

#include <boost/json/serialize.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quartela::shell::bench {

inline std::int64_t wall_clock_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct HostTiming {
    std::string name;
    std::int64_t received_us = 0;
    std::int64_t produced_us = 0;
    std::int64_t handed_us = 0;
    std::size_t bytes = 0;
    bool ok = false;
};

class HostTimings {
public:
    static HostTimings& instance() {
        static HostTimings timings;
        return timings;
    }

    void add(HostTiming timing) {
        std::lock_guard lock(mutex_);
        if (records_.size() == kKept) records_.pop_front();
        records_.push_back(std::move(timing));
    }

    std::string json() {
        boost::json::array list;
        std::lock_guard lock(mutex_);
        for (const auto& record : records_) {
            list.push_back(boost::json::object{{"name", record.name},
                                               {"receivedUs", record.received_us},
                                               {"producedUs", record.produced_us},
                                               {"handedUs", record.handed_us},
                                               {"bytes", record.bytes},
                                               {"ok", record.ok}});
        }
        return boost::json::serialize(list);
    }

private:
    static constexpr std::size_t kKept = 10000;
    std::mutex mutex_;
    std::deque<HostTiming> records_;
};

// Notes when the reply is made, hands it on, and notes when the bridge has taken it.
class TimingResponder final : public shell::Responder {
public:
    using Done = std::function<void(HostTiming)>;
    TimingResponder(std::string name, std::shared_ptr<shell::Responder> inner, Done done)
        : inner_(std::move(inner)), done_(std::move(done)) {
        timing_.name = std::move(name);
        timing_.received_us = wall_clock_us();
    }

protected:
    void deliver(bool ok, std::string payload) override {
        timing_.produced_us = wall_clock_us();
        timing_.bytes = payload.size();
        timing_.ok = ok;
        if (inner_) {
            if (ok) inner_->resolve_json(std::move(payload));
            else inner_->reject(std::move(payload));
        }
        timing_.handed_us = wall_clock_us();
        done_(std::move(timing_));
    }

private:
    std::shared_ptr<shell::Responder> inner_;
    Done done_;
    HostTiming timing_;
};

// Answers with a function of its own (for calls that the benchmark commands make themselves).
class CallbackResponder final : public shell::Responder {
public:
    explicit CallbackResponder(std::function<void(bool, std::string)> callback) : callback_(std::move(callback)) {}

protected:
    void deliver(bool ok, std::string payload) override { callback_(ok, std::move(payload)); }

private:
    std::function<void(bool, std::string)> callback_;
};

inline void sql_select_timed(shell::App& app, shell::Invocation& invocation) {
    static shell::SqlPlugin plugin;  // a connection of its own, kept for later calls
    const auto* args = invocation.args.if_object();
    const auto* db = args ? args->if_contains("db") : nullptr;
    const auto* query = args ? args->if_contains("query") : nullptr;
    if (!db || !db->is_string() || !query || !query->is_string()) {
        invocation.responder->reject("bench_sql_select_timed needs {db, query}");
        return;
    }
    auto answer = invocation.responder;
    shell::Invocation select;
    select.name = "plugin:sql|select";
    select.args = boost::json::object{{"db", *db}, {"query", *query}, {"values", boost::json::array()}};
    select.window_label = invocation.window_label;
    select.responder = std::make_shared<TimingResponder>(select.name, nullptr, [answer](HostTiming timing) {
        if (!timing.ok) return answer->reject("select failed");
        answer->resolve_json(boost::json::serialize(boost::json::object{
            {"hostMs", static_cast<double>(timing.produced_us - timing.received_us) / 1000.0},
            {"bytes", timing.bytes}}));
    });
    shell::Invocation load;
    load.name = "plugin:sql|load";
    load.args = boost::json::object{{"db", *db}};
    load.window_label = invocation.window_label;
    // The select is posted once the load has answered, so it runs on an open connection.
    auto pending = std::make_shared<shell::Invocation>(std::move(select));
    load.responder = std::make_shared<CallbackResponder>([&app, pending, answer](bool ok, std::string error) {
        if (!ok) return answer->reject(std::move(error));
        plugin.invoke(app, "select", std::move(*pending));
    });
    plugin.invoke(app, "load", std::move(load));
}

inline shell::CommandHandler with_host_timings(shell::CommandHandler handler) {
    return [handler](shell::App& app, shell::Invocation& invocation) {
        if (invocation.name == "bench_host_timings") {
            invocation.responder->resolve_json(HostTimings::instance().json());
            return true;
        }
        if (invocation.name == "bench_sql_select_timed") {
            sql_select_timed(app, invocation);
            return true;
        }
        invocation.responder = std::make_shared<TimingResponder>(
            invocation.name, std::move(invocation.responder),
            [](HostTiming timing) { HostTimings::instance().add(std::move(timing)); });
        return handler(app, invocation);
    };
}

}  // namespace quartela::shell::bench

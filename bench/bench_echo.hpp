// Benchmark build only: adds a "bench_echo" command that answers its "text" argument back,
// to measure the bridge's throughput in both directions.
#pragma once

#include "shell/app.hpp"

#include <boost/json/serialize.hpp>

namespace quartela::bench {

inline shell::CommandHandler with_echo(shell::CommandHandler handler) {
    return [handler](shell::App& app, shell::Invocation& invocation) {
        if (invocation.name != "bench_echo") return handler(app, invocation);
        const auto* text = invocation.args.is_object() ? invocation.args.as_object().if_contains("text") : nullptr;
        invocation.responder->resolve_json(text ? boost::json::serialize(*text) : "null");
        return true;
    };
}

}  // namespace quartela::bench

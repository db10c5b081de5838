// Benchmark build only: commands that measure the bridge's throughput in each direction.
//   bench_echo {text}   answers the text back
//   bench_sink {text}   answers null (page to host only)
//   bench_source {size} answers a text of `size` characters (host to page only)
// and the host timings of every other command (host_timing.hpp).
#pragma once

#include "host_timing.hpp"
#include "shell/app.hpp"

#include <boost/json/serialize.hpp>

namespace quartela::shell::bench {

inline shell::CommandHandler with_echo(shell::CommandHandler handler) {
    return [handler = with_host_timings(std::move(handler))](shell::App& app, shell::Invocation& invocation) {
        const auto* args = invocation.args.if_object();
        const auto* text = args ? args->if_contains("text") : nullptr;
        if (invocation.name == "bench_echo") {
            invocation.responder->resolve_json(text ? boost::json::serialize(*text) : "null");
        } else if (invocation.name == "bench_sink") {
            invocation.responder->resolve_json("null");
        } else if (invocation.name == "bench_source") {
            const auto* size = args ? args->if_contains("size") : nullptr;
            std::string reply = "\"" + std::string(size && size->is_int64() ? size->as_int64() : 0, 'x') + "\"";
            invocation.responder->resolve_json(std::move(reply));
        } else {
            return handler(app, invocation);
        }
        return true;
    };
}

}  // namespace quartela::shell::bench

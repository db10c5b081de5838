#include "host/sync/sync_http.hpp"

#include "base/large_buffer.hpp"
#include "host/sync/media_type.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quartela::host::sync {

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::asio::awaitable;
using boost::asio::ip::tcp;
constexpr auto kAsTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// A request whose body or reply shows no progress for this long is given up.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// After refusing a request whose body was left unread, the body is drained this long before
// closing, so that the peer reads the reply instead of a reset.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kBodyReadSize = 4 << 20;

constexpr std::string_view kVary =
    "origin, access-control-request-method, access-control-request-headers";

enum class Route { none, health, bootstrap, sync };

Route route_of(std::string_view path) {
    if (path == "/health") return Route::health;
    if (path == "/api/bootstrap") return Route::bootstrap;
    if (path == "/api/sync") return Route::sync;
    return Route::none;
}

// The path and query of a target, also when it is written in absolute form
// ("http://host:port/path?query").
std::string_view origin_form(std::string_view target) {
    std::size_t scheme_end = target.find("://");
    if (target.starts_with('/') || scheme_end == std::string_view::npos) return target;
    std::size_t path = target.find('/', scheme_end + 3);
    return path == std::string_view::npos ? std::string_view("/") : target.substr(path);
}

struct Outcome {
    Reply reply;
    bool head = false;  // headers only
    // False when bytes of the request's body were left unread: the connection must close.
    bool body_consumed = true;
};

Reply preflight_reply() {
    Reply reply = Reply::empty(200);
    reply.headers = {{"access-control-allow-methods", "POST,GET,OPTIONS"},
                     {"access-control-allow-headers", "content-type"}};
    return reply;
}

Reply method_not_allowed(Route route) {
    Reply reply = Reply::empty(405);
    reply.headers = {{"allow", route == Route::sync ? "POST" : "GET,HEAD"}};
    return reply;
}

bool expects_continue(const http::request<http::empty_body>& request) {
    auto expect = request.find(http::field::expect);
    return request.version() >= 11 && expect != request.end() &&
           beast::iequals(expect->value(), "100-continue");
}

struct BodyRead {
    std::string body;
    std::optional<Reply> refusal;  // the body could not be received
};

Reply body_failure(boost::system::error_code error) {
    if (error == http::error::body_limit) {
        return Reply::text(413, "Failed to buffer the request body: length limit exceeded");
    }
    if (error == boost::asio::error::eof) error = http::error::partial_message;
    return Reply::text(400, "Failed to buffer the request body: " + error.message());
}

// Reads the whole body after the head. A body of announced length is read straight into its
// string, in large pieces; a chunked one goes through the HTTP parser, which enforces `limit`.
awaitable<BodyRead> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                              http::request_parser<http::empty_body>& header, std::uint64_t limit) {
    BodyRead read;
    if (!header.chunked()) {
        const std::size_t length = header.content_length().value_or(0);
        base::reserve_large(read.body, length);
        // The string grows only as bytes arrive: an announced length alone takes no memory.
        read.body.resize(std::min(buffer.size(), length));
        boost::asio::buffer_copy(boost::asio::buffer(read.body), buffer.data());
        buffer.consume(read.body.size());
        while (read.body.size() < length) {
            const std::size_t received = read.body.size();
            read.body.resize(received + std::min(length - received, kBodyReadSize));
            stream.expires_after(kIdleTimeout);
            auto piece = boost::asio::buffer(read.body.data() + received, read.body.size() - received);
            auto [error, n] = co_await stream.async_read_some(piece, kAsTuple);
            read.body.resize(received + n);
            if (error) {
                read.refusal = body_failure(error);
                co_return read;
            }
        }
        co_return read;
    }
    http::request_parser<http::string_body> parser(std::move(header));
    parser.body_limit(limit);
    // Each read fills at most the buffer's free capacity: without room, a large body would
    // arrive a few hundred bytes at a time.
    buffer.reserve(buffer.size() + kBodyReadSize);
    while (!parser.is_done()) {
        stream.expires_after(kIdleTimeout);
        auto [error, n] = co_await http::async_read_some(stream, buffer, parser, kAsTuple);
        if (error) {
            read.refusal = body_failure(error);
            co_return read;
        }
    }
    buffer.shrink_to_fit();
    read.body = std::move(parser.get().body());
    co_return read;
}

// POST "/api/sync": media type, body, envelope, handler; refusals in that order.
awaitable<Outcome> answer_upload(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                 http::request_parser<http::empty_body>& header,
                                 const RouteContext& context) {
    const auto& request = header.get();
    const bool no_body = header.is_done();
    auto content_type = request.find(http::field::content_type);
    if (content_type == request.end() || !is_json_media_type(content_type->value())) {
        co_return Outcome{Reply::text(415, "Expected request with `Content-Type: application/json`"),
                          false, no_body};
    }
    if (auto length = header.content_length(); length && *length > context.body_limit) {
        co_return Outcome{body_failure(http::error::body_limit), false, no_body};
    }
    if (expects_continue(request)) {
        stream.expires_after(kIdleTimeout);
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        auto [error, written] = co_await boost::asio::async_write(
            stream, boost::asio::buffer(kContinue.data(), kContinue.size()), kAsTuple);
        if (error) co_return Outcome{Reply::empty(400), false, false};
    }

    BodyRead read = co_await read_body(stream, buffer, header, context.body_limit);
    if (read.refusal) co_return Outcome{std::move(*read.refusal), false, false};
    std::string body = std::move(read.body);
    auto parsed = parse_sync_envelope(body);
    if (auto* fault = std::get_if<EnvelopeFault>(&parsed)) {
        bool syntax = fault->kind == EnvelopeFault::Kind::syntax;
        std::string text = syntax ? "Failed to parse the request body as JSON: "
                                  : "Failed to deserialize the JSON body into the target type: ";
        co_return Outcome{Reply::text(syntax ? 400 : 422, text + fault->reason)};
    }
    // The body's memory, already in place, receives the packet written for the file. The reply
    // is kept in a local first: GCC 12 mishandles a co_await inside a braced initializer.
    Reply reply = co_await handle_sync(context.state, *context.runtime,
                                       std::get<SyncEnvelope>(std::move(parsed)), std::move(body));
    co_return Outcome{std::move(reply)};
}

// Preflight, routing, the route's reader and its handler.
awaitable<Outcome> answer(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                          http::request_parser<http::empty_body>& header,
                          const RouteContext& context) {
    const auto& request = header.get();
    const bool no_body = header.is_done();
    const http::verb method = request.method();
    if (method == http::verb::options) co_return Outcome{preflight_reply(), false, no_body};

    std::string_view target = origin_form(request.target());
    std::string_view path = target.substr(0, target.find('?'));
    std::string_view query =
        path.size() < target.size() ? target.substr(path.size() + 1) : std::string_view();
    Route route = route_of(path);
    if (route == Route::none) co_return Outcome{Reply::empty(404), false, no_body};

    const bool head = method == http::verb::head;
    const bool served = route == Route::sync ? method == http::verb::post
                                             : method == http::verb::get || head;
    if (!served) co_return Outcome{method_not_allowed(route), false, no_body};

    switch (route) {
        case Route::health:
            co_return Outcome{handle_health(), head, no_body};
        case Route::bootstrap: {
            auto read = deserialize_bootstrap_query(query);
            if (auto* message = std::get_if<std::string>(&read)) {
                co_return Outcome{Reply::text(400, "Failed to deserialize query string: " + *message),
                                  head, no_body};
            }
            Reply reply =
                co_await handle_bootstrap(context.state, std::get<BootstrapQuery>(std::move(read)));
            co_return Outcome{std::move(reply), head, no_body};
        }
        default: {
            Outcome outcome = co_await answer_upload(stream, buffer, header, context);
            co_return outcome;
        }
    }
}

awaitable<bool> write_reply(beast::tcp_stream& stream, Outcome outcome, bool keep_alive) {
    Reply& reply = outcome.reply;
    http::response<http::string_body> response(static_cast<http::status>(reply.status), 11);
    if (!reply.content_type.empty()) response.set("content-type", reply.content_type);
    for (const auto& [name, value] : reply.headers) response.set(name, value);
    response.set("access-control-allow-origin", "*");
    response.set("vary", kVary);
    if (!keep_alive) response.set("connection", "close");
    response.set("content-length", std::to_string(reply.body.size()));
    if (!outcome.head) response.body() = std::move(reply.body);

    http::response_serializer<http::string_body> serializer(response);
    while (!serializer.is_done()) {
        stream.expires_after(kIdleTimeout);
        auto [error, written] = co_await http::async_write_some(stream, serializer, kAsTuple);
        if (error) co_return false;
    }
    co_return true;
}

// Ends our side; when request bytes may still arrive, reads and drops them for a while so
// that closing does not reset the connection before the peer has read the reply.
awaitable<void> close_connection(beast::tcp_stream& stream, bool drain) {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (drain) {
        stream.expires_after(kDrainTime);
        std::array<char, 16384> scratch;
        for (;;) {
            auto [error, read] =
                co_await stream.async_read_some(boost::asio::buffer(scratch), kAsTuple);
            if (error) break;
        }
    }
    stream.close();
}

// Waits `delay` on the connection's strand; the connection holds no lock meanwhile.
awaitable<void> pause(beast::tcp_stream& stream, std::chrono::milliseconds delay) {
    if (delay.count() <= 0) co_return;
    boost::asio::steady_timer timer(stream.get_executor(), delay);
    co_await timer.async_wait(kAsTuple);
}

bool is_framing_error(const boost::system::error_code& error) {
    static const auto& http_category = http::make_error_code(http::error::bad_method).category();
    return error.category() == http_category && error != http::error::end_of_stream &&
           error != http::error::partial_message;
}

}  // namespace

awaitable<void> serve_connection(std::shared_ptr<beast::tcp_stream> stream_handle,
                                 RouteContext context, std::shared_ptr<ConnectionActivity> activity) {
    beast::tcp_stream& stream = *stream_handle;
    beast::flat_buffer buffer;
    try {
        for (;;) {
            if (!activity->wait_for_head()) break;
            http::request_parser<http::empty_body> header;
            header.header_limit(kHeaderLimit);
            header.body_limit(boost::none);  // checked by the upload route itself
            stream.expires_after(context.head_timeout);
            auto [error, read] = co_await http::async_read_header(stream, buffer, header, kAsTuple);
            if (!error && !activity->begin_request()) break;
            if (error) {
                if (is_framing_error(error) && !activity->evicted()) {
                    unsigned status = error == http::error::header_limit ? 431 : 400;
                    Outcome refusal{Reply::empty(status)};
                    co_await write_reply(stream, std::move(refusal), false);
                    co_await close_connection(stream, true);
                    co_return;
                }
                break;
            }
            const bool keep_alive_asked = header.get().keep_alive();
            Outcome outcome = co_await answer(stream, buffer, header, context);
            // 401 is only ever the refusal of a wrong pairing code.
            if (outcome.reply.status == 401) co_await pause(stream, context.wrong_code_delay);
            const bool keep_alive = keep_alive_asked && outcome.body_consumed;
            const bool drain = !outcome.body_consumed;
            const bool written = co_await write_reply(stream, std::move(outcome), keep_alive);
            if (!written) break;
            if (!keep_alive) {
                co_await close_connection(stream, drain);
                co_return;
            }
        }
    } catch (const std::exception&) {
        // Out of memory for a body, or a handler's unexpected failure: this connection only.
    }
    stream.close();
}

bool ConnectionActivity::wait_for_head() {
    since_.store(Clock::now().time_since_epoch().count());
    int expected = kServing;
    return state_.compare_exchange_strong(expected, kWaiting) || expected == kWaiting;
}

bool ConnectionActivity::begin_request() {
    int expected = kWaiting;
    return state_.compare_exchange_strong(expected, kServing);
}

bool ConnectionActivity::evict() {
    int expected = kWaiting;
    return state_.compare_exchange_strong(expected, kEvicted);
}

std::optional<ConnectionActivity::Clock::time_point> ConnectionActivity::waiting_since() const {
    if (state_.load() != kWaiting) return std::nullopt;
    return Clock::time_point(Clock::duration(since_.load()));
}

}  // namespace quartela::host::sync

// The host side of the command bridge: turns one message of the page into an Invocation and
// routes it: "plugin:" names to the plugin router, every other name to the command handler.
#pragma once

#include "shell/app.hpp"
#include "shell/invocation.hpp"
#include "shell/one_time_texts.hpp"

#include <boost/json/string.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace quartela::shell {

using PluginRoute = std::function<void(App&, Invocation)>;

class CommandBridge {
public:
    CommandBridge(App& app, PluginRoute plugins, CommandHandler handler)
        : app_(app), plugins_(std::move(plugins)), handler_(std::move(handler)) {}

    // `message` is the page's JSON text {"cmd": <name>, "args": <object>}, or that text
    // preceded by "%", a JSON list of placements and a line feed, or "@" + the token of either
    // form uploaded before (see `store_upload`). A placement [token, key or index...] names an
    // uploaded text and the path, from the top of the call, of the null that it replaces: large
    // text arguments travel as request bodies of their own, never escaped inside the message. In
    // place of the token, a list of tokens names a text uploaded in pieces, in their order.
    // Calls from a page that was not served from our own scheme are refused before anything runs.
    void handle(std::string_view message, std::string window_label, bool from_local_page,
                std::shared_ptr<Responder> responder);

    // Keeps a text that the page sent as a request body (a large message or a large text
    // argument) and returns the one-time token under which its call message refers to it.
    std::string store_upload(boost::json::string text) { return uploads_.put(std::move(text)); }

    // The reply text to hand to `page` for `reply` (a JSON text without the flag): the reply
    // itself, or, above kReplyPiece bytes, "@" + the JSON list of the tokens under which its
    // pieces are kept, in order, each for the page to take once with a message "#" + token
    // (WebKit hands several script replies of a few MB on faster than one of many MB); none
    // when `page` has been replaced, whose pieces would never be taken. `reply` must be ASCII,
    // so that every piece is a text of its own. Thread-safe.
    std::optional<std::string> reply_in_pieces(std::string reply, std::uint64_t page);

    // The page shown: 0 for the first one, one more for each page that replaced it. Thread-safe.
    std::uint64_t page() const;

    // The page shown until now is replaced (its process has ended): the texts kept for it,
    // which it will never take, are forgotten, and nothing more is kept for its calls.
    void replace_page();

private:
    void route(std::string_view message, std::string window_label, std::shared_ptr<Responder> responder);
    std::optional<boost::json::string> take_upload(std::string_view token) { return uploads_.take(token); }
    bool place_uploads(std::string_view placements, boost::json::value& call);
    std::optional<boost::json::string> take_text(const boost::json::value& tokens);

    App& app_;
    // Before the routes: releasing the plugins lets their last calls answer through these.
    // Replies are cut into pieces under a shared hold, the page is replaced under an exclusive one.
    mutable std::shared_mutex page_mutex_;
    std::uint64_t page_ = 0;
    OneTimeTexts<boost::json::string> uploads_;
    OneTimeTexts<std::string> reply_pieces_;
    PluginRoute plugins_;
    CommandHandler handler_;
};

// The largest piece of a reply handed to the page at once.
inline constexpr std::size_t kReplyPiece = std::size_t{8} << 20;

// Where the page uploads message texts too large for a script message.
inline constexpr std::string_view kUploadPath = "/__bridge/upload";

// The function that the bridge script puts on `window`, hidden: it gives a promise that settles
// once the page has no call in flight.
inline constexpr std::string_view kCallsSettled = "__QUARTELA_CALLS_SETTLED__";

// The script injected at document start: puts the bridge object on `window`.
const std::string& bridge_script();

}  // namespace quartela::shell

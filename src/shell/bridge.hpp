// The host side of the command bridge: turns one message of the page into an Invocation and
// routes it: "plugin:" names to the plugin router, every other name to the command handler.
#pragma once

#include "shell/app.hpp"
#include "shell/invocation.hpp"

#include <boost/json/string.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
    std::string store_upload(boost::json::string text);

private:
    void route(std::string_view message, std::string window_label, std::shared_ptr<Responder> responder);
    std::optional<boost::json::string> take_upload(std::string_view token);
    bool place_uploads(std::string_view placements, boost::json::value& call);
    std::optional<boost::json::string> take_text(const boost::json::value& tokens);

    App& app_;
    PluginRoute plugins_;
    CommandHandler handler_;
    std::mutex uploads_mutex_;
    std::unordered_map<std::string, boost::json::string> uploads_;
};

// Where the page uploads message texts too large for a script message.
inline constexpr std::string_view kUploadPath = "/__bridge/upload";

// The script injected at document start: puts the bridge object on `window`.
const std::string& bridge_script();

}  // namespace quartela::shell

#include "shell/bridge.hpp"

#include "base/system_random.hpp"

#include <boost/json/parse.hpp>

namespace quartela::shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
constexpr char kUploadMarker = '@';
}  // namespace

std::string CommandBridge::store_upload(std::string message) {
    std::string token = base::random_hex(16);
    std::lock_guard lock(uploads_mutex_);
    uploads_.emplace(token, std::move(message));
    return token;
}

void CommandBridge::handle(std::string_view message, std::string window_label, bool from_local_page,
                           std::shared_ptr<Responder> responder) {
    if (!from_local_page) {
        responder->reject("Commands are only available to the page served by the application");
        return;
    }
    if (!message.empty() && message.front() == kUploadMarker) {
        std::string uploaded;
        {
            std::lock_guard lock(uploads_mutex_);
            auto found = uploads_.find(std::string(message.substr(1)));
            if (found == uploads_.end()) {
                responder->reject("Malformed command message");
                return;
            }
            uploaded = std::move(found->second);
            uploads_.erase(found);
        }
        route(uploaded, std::move(window_label), std::move(responder));
        return;
    }
    route(message, std::move(window_label), std::move(responder));
}

void CommandBridge::route(std::string_view message, std::string window_label, std::shared_ptr<Responder> responder) {
    boost::system::error_code error;
    boost::json::value parsed = boost::json::parse(message, error);
    if (error || !parsed.is_object() || !parsed.as_object().contains("cmd") ||
        !parsed.as_object().at("cmd").is_string()) {
        responder->reject("Malformed command message");
        return;
    }
    auto& envelope = parsed.as_object();
    Invocation invocation;
    invocation.name = std::string(envelope.at("cmd").as_string());
    if (auto* args = envelope.if_contains("args")) invocation.args = std::move(*args);
    else invocation.args = boost::json::object();
    invocation.window_label = std::move(window_label);
    invocation.responder = std::move(responder);

    if (std::string_view(invocation.name).starts_with(kPluginPrefix)) {
        plugins_(app_, std::move(invocation));
        return;
    }
    if (handler_ && handler_(app_, invocation)) return;
    // Declined: the handler released the invocation without answering it.
    invocation.responder->reject("Command " + invocation.name + " not found");
}

namespace {
std::string with_upload_path(std::string script) {
    static constexpr std::string_view placeholder = "UPLOAD_PATH";
    script.replace(script.find(placeholder), placeholder.size(), kUploadPath);
    return script;
}
}  // namespace

const std::string& bridge_script() {
    // A call is one text: the JSON envelope {"cmd", "args"} as a script message, or, when the
    // envelope is large, its upload as a request body to the page's own scheme followed by a
    // script message "@" + the token answered (script messages of many MB cost several copies
    // more than a request body). The reply is one text: "1" + the reply's JSON text or "0" + the
    // error text. The JSON is parsed once here; no object literal is ever evaluated.
    static const std::string script = with_upload_path(R"JS((function () {
  "use strict";
  if (window.__QUARTELA__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quartela;
  if (!channel) return;
  var UPLOAD_ABOVE = 65536;
  function send(message) {
    if (message.length <= UPLOAD_ABOVE) return channel.postMessage(message);
    return fetch("UPLOAD_PATH", { method: "POST", body: message }).then(function (response) {
      return response.text().then(function (token) {
        if (!response.ok) throw token || "Upload refused";
        return channel.postMessage("@" + token);
      });
    });
  }
  function invoke(cmd, args, options) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message || error));
    }
    return send(message).then(function (reply) {
      if (typeof reply !== "string" || reply.length === 0) throw "Malformed reply";
      if (reply.charCodeAt(0) === 49) return JSON.parse(reply.slice(1));
      throw reply.slice(1);
    }, function (error) {
      throw String(error && error.message || error);
    });
  }
  Object.defineProperty(window, "__QUARTELA__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();)JS");
    return script;
}

}  // namespace quartela::shell

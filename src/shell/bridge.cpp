#include "shell/bridge.hpp"

#include <boost/json/parse.hpp>

namespace quartela::shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}

void CommandBridge::handle(std::string_view message, std::string window_label, bool from_local_page,
                           std::shared_ptr<Responder> responder) {
    if (!from_local_page) {
        responder->reject("Commands are only available to the page served by the application");
        return;
    }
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

const std::string& bridge_script() {
    // The reply of the message handler is one text: "1" + the reply's JSON text, "0" + the
    // error text, or "2" + a token under which a large JSON reply is read once through the
    // page's own scheme. The JSON is parsed once here; no object literal is ever evaluated.
    static const std::string script = R"JS((function () {
  "use strict";
  if (window.__QUARTELA__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quartela;
  if (!channel) return;
  function invoke(cmd, args, options) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message || error));
    }
    return channel.postMessage(message).then(function (reply) {
      if (typeof reply !== "string" || reply.length === 0) throw "Malformed reply";
      var kind = reply.charCodeAt(0);
      if (kind === 49) return JSON.parse(reply.slice(1));
      if (kind === 50) {
        return fetch("/__bridge/reply/" + reply.slice(1)).then(function (response) {
          if (!response.ok) throw "Reply lost";
          return response.text();
        }).then(function (text) { return JSON.parse(text); });
      }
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
})();)JS";
    return script;
}

}  // namespace quartela::shell

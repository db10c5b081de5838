#include "shell/bridge.hpp"

#include <boost/json/parse.hpp>

namespace quartela::shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
constexpr char kUploadMarker = '@';
constexpr char kPlacementsMarker = '%';
constexpr char kPieceMarker = '#';
constexpr std::string_view kMalformed = "Malformed command message";
}  // namespace

std::optional<std::string> CommandBridge::reply_in_pieces(std::string reply, std::uint64_t page) {
    std::shared_lock hold(page_mutex_);
    if (page != page_) return std::nullopt;
    if (reply.size() <= kReplyPiece) return reply;
    std::string tokens = "@[";
    for (std::size_t at = 0; at < reply.size(); at += kReplyPiece) {
        if (at > 0) tokens += ',';
        tokens += '"' + reply_pieces_.put(reply.substr(at, kReplyPiece)) + '"';
    }
    return tokens + ']';
}

std::uint64_t CommandBridge::page() const {
    std::shared_lock hold(page_mutex_);
    return page_;
}

void CommandBridge::replace_page() {
    std::unique_lock hold(page_mutex_);
    ++page_;
    uploads_.clear();
    reply_pieces_.clear();
}

// Puts each uploaded text named by `placements` in place of the null at its path in `call`.
// Every path must end on a null of the call; each token is spent once.
bool CommandBridge::place_uploads(std::string_view placements, boost::json::value& call) {
    boost::system::error_code error;
    boost::json::value parsed = boost::json::parse(placements, error);
    if (error || !parsed.is_array()) return false;
    for (const auto& placement : parsed.get_array()) {
        const auto* steps = placement.if_array();
        if (!steps || steps->size() < 2) return false;
        boost::json::value* slot = &call;
        for (std::size_t i = 1; i < steps->size() && slot; ++i) {
            const auto& step = (*steps)[i];
            if (auto* object = slot->if_object(); object && step.is_string()) {
                slot = object->if_contains(step.get_string());
            } else if (auto* list = slot->if_array(); list && step.is_int64() && step.get_int64() >= 0 &&
                                                      static_cast<std::uint64_t>(step.get_int64()) < list->size()) {
                slot = &(*list)[static_cast<std::size_t>(step.get_int64())];
            } else {
                slot = nullptr;
            }
        }
        if (!slot || !slot->is_null()) return false;
        auto text = take_text(steps->front());
        if (!text) return false;
        *slot = std::move(*text);
    }
    return true;
}

// The uploaded text that `tokens` names: one token, or a list of the tokens of its pieces in
// order. Every token named is spent, also when another one is unknown.
std::optional<boost::json::string> CommandBridge::take_text(const boost::json::value& tokens) {
    if (tokens.is_string()) return take_upload(tokens.get_string());
    const auto* list = tokens.if_array();
    if (!list || list->empty()) return std::nullopt;
    std::vector<boost::json::string> pieces;
    std::size_t size = 0;
    bool complete = true;
    for (const auto& token : *list) {
        auto piece = token.is_string() ? take_upload(token.get_string()) : std::nullopt;
        if (!piece) {
            complete = false;
            continue;
        }
        size += piece->size();
        pieces.push_back(std::move(*piece));
    }
    if (!complete) return std::nullopt;
    boost::json::string text = std::move(pieces.front());
    text.reserve(size);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        text.append(pieces[i]);
        boost::json::string().swap(pieces[i]);
    }
    return text;
}

void CommandBridge::handle(std::string_view message, std::string window_label, bool from_local_page,
                           std::shared_ptr<Responder> responder) {
    if (!from_local_page) {
        responder->reject("Commands are only available to the page served by the application");
        return;
    }
    if (!message.empty() && message.front() == kPieceMarker) {
        auto piece = reply_pieces_.take(message.substr(1));
        if (!piece) return responder->reject(std::string(kMalformed));
        responder->resolve_json(std::move(*piece));
        return;
    }
    if (!message.empty() && message.front() == kUploadMarker) {
        auto uploaded = take_upload(message.substr(1));
        if (!uploaded) return responder->reject(std::string(kMalformed));
        route(*uploaded, std::move(window_label), std::move(responder));
        return;
    }
    route(message, std::move(window_label), std::move(responder));
}

void CommandBridge::route(std::string_view message, std::string window_label, std::shared_ptr<Responder> responder) {
    std::optional<std::string_view> placements;
    if (!message.empty() && message.front() == kPlacementsMarker) {
        const auto end = message.find('\n');
        if (end == std::string_view::npos) return responder->reject(std::string(kMalformed));
        placements = message.substr(1, end - 1);
        message.remove_prefix(end + 1);
    }
    boost::system::error_code error;
    boost::json::value parsed = boost::json::parse(message, error);
    if (error || !parsed.is_object() || !parsed.as_object().contains("cmd") ||
        !parsed.as_object().at("cmd").is_string() || (placements && !place_uploads(*placements, parsed))) {
        responder->reject(std::string(kMalformed));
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
std::string with_names(std::string script) {
    for (auto [placeholder, name] : {std::pair<std::string_view, std::string_view>{"UPLOAD_PATH", kUploadPath},
                                     {"CALLS_SETTLED", kCallsSettled}}) {
        script.replace(script.find(placeholder), placeholder.size(), name);
    }
    return script;
}
}  // namespace

const std::string& bridge_script() {
    // A call is one text: the JSON envelope {"cmd", "args"} as a script message, or, when the
    // envelope is large, its upload as a request body to the page's own scheme followed by a
    // script message "@" + the token answered (script messages of many MB cost several copies
    // more than a request body). A text argument above a megabyte is uploaded on its own and
    // left out of the envelope (a null in its place, its path and token in a "%" line before the
    // envelope), so that it is neither escaped nor parsed on the way; above 8 M characters it
    // goes in pieces, whose tokens take the token's place in order. The reply is one text: the
    // reply's JSON text followed by "1", or the error text followed by "0"; a reply of many MB
    // comes as "@" + the list of the tokens of its pieces, each taken by a message "#" + token
    // and answered the same way. The JSON is parsed once here; no object literal is ever
    // evaluated. The calls in flight are counted for the window's close (kCallsSettled).
    static const std::string script = with_names(R"JS((function () {
  "use strict";
  if (window.__QUARTELA__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quartela;
  if (!channel) return;
  var UPLOAD_ABOVE = 65536;
  var TEXT_PART_ABOVE = 1048576;
  var PIECE = 8388608;
  function upload(body) {
    return fetch("UPLOAD_PATH", { method: "POST", body: body }).then(function (response) {
      return response.text().then(function (token) {
        if (!response.ok) throw token || "Upload refused";
        return token;
      });
    });
  }
  // A long text goes as pieces uploaded side by side (one body of many MB costs WebKit more than
  // several smaller ones); no piece ends between the two halves of a surrogate pair. Gives the
  // tokens of the pieces in order.
  function uploadPieces(text) {
    var pieces = [];
    for (var at = 0; at < text.length;) {
      var end = Math.min(at + PIECE, text.length);
      var last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      pieces.push(upload(text.slice(at, end)));
      at = end;
    }
    return Promise.all(pieces);
  }
  function send(message) {
    if (message.length <= UPLOAD_ABOVE) return channel.postMessage(message);
    return upload(message).then(function (token) { return channel.postMessage("@" + token); });
  }
  function isPlain(value) {
    var prototype = Object.getPrototypeOf(value);
    return (prototype === Object.prototype || prototype === null) && typeof value.toJSON !== "function";
  }
  // The paths of the large texts that JSON.stringify would write; a text with a lone surrogate
  // stays in the envelope, which keeps its escape.
  function largeTexts(value, path, found) {
    if (typeof value === "string") {
      if (value.length > TEXT_PART_ABOVE && typeof value.isWellFormed === "function" && value.isWellFormed()) {
        found.push({ path: path.slice(), text: value });
      }
    } else if (Array.isArray(value)) {
      for (var i = 0; i < value.length; i++) { path.push(i); largeTexts(value[i], path, found); path.pop(); }
    } else if (value !== null && typeof value === "object" && isPlain(value)) {
      Object.keys(value).forEach(function (key) { path.push(key); largeTexts(value[key], path, found); path.pop(); });
    }
  }
  // The call with a null at each of those paths: only the objects and lists on the way are copied.
  function withoutTexts(call, found) {
    var copies = new Map();
    var top = Object.assign({}, call);
    found.forEach(function (part) {
      var original = call, copy = top;
      part.path.forEach(function (step, index) {
        if (index === part.path.length - 1) { copy[step] = null; return; }
        original = original[step];
        var inner = copies.get(original);
        if (!inner) {
          inner = Array.isArray(original) ? original.slice() : { ...original };
          copies.set(original, inner);
        }
        copy[step] = inner;
        copy = inner;
      });
    });
    return top;
  }
  function message(cmd, args) {
    var call = { cmd: String(cmd), args: args === undefined ? {} : args };
    var found = [];
    try {
      largeTexts(call.args, ["args"], found);
    } catch (cycle) {
      found = []; // JSON.stringify below reports it in its own words
    }
    if (found.length === 0) return Promise.resolve(JSON.stringify(call));
    var envelope = JSON.stringify(withoutTexts(call, found));
    return Promise.all(found.map(function (part) { return uploadPieces(part.text); })).then(function (tokens) {
      var placements = found.map(function (part, i) { return [tokens[i]].concat(part.path); });
      return "%" + JSON.stringify(placements) + "\n" + envelope;
    });
  }
  // The text of a reply that succeeded; a failed one rejects with its error text.
  function replyText(reply) {
    if (typeof reply !== "string" || reply.length === 0) throw "Malformed reply";
    var body = reply.slice(0, -1);
    if (reply.charCodeAt(reply.length - 1) !== 49) throw body;
    return body;
  }
  function call(cmd, args, options) {
    var sending;
    try {
      sending = message(cmd, args);
    } catch (error) {
      return Promise.reject(String(error && error.message || error));
    }
    return sending.then(send).then(replyText).then(function (body) {
      if (body.charCodeAt(0) !== 64) return JSON.parse(body);
      var tokens = JSON.parse(body.slice(1));
      if (!Array.isArray(tokens)) throw "Malformed reply";
      return Promise.all(tokens.map(function (token) { return channel.postMessage("#" + token).then(replyText); }))
        .then(function (pieces) { return JSON.parse(pieces.join("")); });
    }).catch(function (error) {
      throw typeof error === "string" ? error : String(error && error.message || error);
    });
  }
  // A call is in flight from invoke to its settlement, its uploads included.
  var inFlight = 0;
  var waiting = [];
  // Looked at on a later task, so that a call begun in the settlement of another (the store's
  // next save) is counted by then.
  function settleWaitsWhenIdle() {
    setTimeout(function () {
      if (inFlight > 0) return;
      waiting.splice(0).forEach(function (resolve) { resolve(); });
    }, 0);
  }
  function invoke(cmd, args, options) {
    inFlight += 1;
    var reply = call(cmd, args, options);
    var settled = function () {
      inFlight -= 1;
      settleWaitsWhenIdle();
    };
    reply.then(settled, settled);
    return reply;
  }
  Object.defineProperty(window, "__QUARTELA__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
  Object.defineProperty(window, "CALLS_SETTLED", {
    value: function () {
      return new Promise(function (resolve) {
        waiting.push(resolve);
        settleWaitsWhenIdle();
      });
    },
    writable: false,
    configurable: false,
    enumerable: false
  });
})();)JS");
    return script;
}

}  // namespace quartela::shell

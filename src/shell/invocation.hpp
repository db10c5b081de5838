// One call of the page through the command bridge, and the means to answer it.
#pragma once

#include <boost/json/value.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quartela::shell {

// Answers one call of the page. Thread-safe; only the first answer counts. The shell
// delivers the answer on the GTK main thread whatever thread produces it.
class Responder {
public:
    virtual ~Responder() = default;
    // `json_text` is the reply already written as JSON (the page parses it once).
    void resolve_json(std::string json_text) {
        if (!answered_.exchange(true)) deliver(true, std::move(json_text));
    }
    // The page's promise rejects with `text` itself.
    void reject(std::string text) {
        if (!answered_.exchange(true)) deliver(false, std::move(text));
    }
    bool answered() const { return answered_.load(); }

protected:
    virtual void deliver(bool ok, std::string payload) = 0;

private:
    std::atomic<bool> answered_{false};
};

struct Invocation {
    std::string name;               // command name, e.g. "read_imports" or "plugin:sql|load"
    boost::json::value args;        // the argument object (parsed once from the page's JSON text)
    std::string window_label;       // label of the calling window ("main")
    std::shared_ptr<Responder> responder;
};

}  // namespace quartela::shell

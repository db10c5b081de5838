// A real App with its folders in a fresh temporary folder, the plugin router with the SQL and
// file plugins, and a responder that records the answer for the test to wait on.
#pragma once

#include "shell/app.hpp"
#include "shell/file_plugin.hpp"
#include "shell/plugin_router.hpp"
#include "shell/runtime.hpp"
#include "shell/sql_plugin.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quartela::shell::testing {

struct Answer {
    bool ok = false;
    std::string payload;  // JSON text when ok, the error text otherwise
    std::thread::id thread;

    boost::json::value json() const { return boost::json::parse(payload); }
};

class RecordingResponder : public shell::Responder {
public:
    // The answer, once given; a test failure when none comes in time.
    Answer wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        if (!answered_.wait_for(lock, timeout, [this] { return answer_.has_value(); })) {
            ADD_FAILURE() << "no answer within " << timeout.count() << " s";
            return {false, "<no answer>", {}};
        }
        return *answer_;
    }

protected:
    void deliver(bool ok, std::string payload) override {
        {
            std::lock_guard lock(mutex_);
            answer_ = Answer{ok, std::move(payload), std::this_thread::get_id()};
        }
        answered_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<Answer> answer_;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quartela-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline shell::AppPaths paths_under(const std::filesystem::path& root) {
    shell::AppPaths paths;
    paths.app_config = root / "config";
    paths.app_data = root / "data";
    paths.app_local_data = paths.app_data;
    paths.app_cache = root / "cache";
    paths.app_log = paths.app_data / "logs";
    paths.webview_data = paths.app_cache / "webview";
    return paths;
}

class PluginHarness : public ::testing::Test {
protected:
    PluginHarness() {
        router.add(std::make_unique<shell::SqlPlugin>());
        router.add(std::make_unique<shell::FilePlugin>());
    }

    // Starts a call without waiting; the responder gives its answer.
    std::shared_ptr<RecordingResponder> start(const std::string& name, boost::json::value args,
                                              const std::string& window = "main") {
        auto responder = std::make_shared<RecordingResponder>();
        router.route(app, shell::Invocation{name, std::move(args), window, responder});
        return responder;
    }

    Answer call(const std::string& name, boost::json::value args, const std::string& window = "main") {
        return start(name, std::move(args), window)->wait();
    }

    const std::filesystem::path& data() const { return app.paths().app_data; }

    TempFolder temp;
    shell::Runtime runtime{2, 2};
    shell::App app{"fr.ombrix.quartela.test", paths_under(temp.path()), std::nullopt, runtime};
    shell::PluginRouter router;  // last: its plugins finish their work before the rest goes
};

}  // namespace quartela::shell::testing

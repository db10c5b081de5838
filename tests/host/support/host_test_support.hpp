// Helpers for the host tests: temporary folders, an App with its own runtime and folders,
// a responder that records the answer, and running a command coroutine to its end.
#pragma once

#include "host/host.hpp"
#include "host/pairing_state.hpp"
#include "shell/app.hpp"
#include "shell/runtime.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quartela::host::testing {

// The Downloads folder of the tests' HOME (set up before GLib is first asked; see
// test_environment.cpp). It does not exist until a test creates it.
std::filesystem::path test_downloads_folder();

// Where the tests' setup hook starts its sync server: 127.0.0.1 and a free port, never the
// machine's own address or the program's port.
inline SyncServerPlace local_sync_server(std::uint16_t port = 0) {
    return SyncServerPlace{boost::asio::ip::address_v4::loopback(), port};
}

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);
// Sets a file's last-write time to `seconds` + `nanoseconds` after 1970-01-01T00:00:00Z
// (negative seconds are before it); does not follow links.
void set_modified(const std::filesystem::path& path, long long seconds, long nanoseconds = 0);

struct Answer {
    bool ok = false;
    std::string payload;  // the JSON reply, or the rejection text
};

class RecordingResponder : public shell::Responder {
public:
    // Waits up to 10 s; nothing when no answer came.
    std::optional<Answer> wait();

protected:
    void deliver(bool ok, std::string payload) override;

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<Answer> answer_;
};

// An App on temporary folders with a small runtime of its own.
class TestHost {
public:
    TestHost();
    ~TestHost();

    shell::App& app() { return app_; }
    shell::Runtime& runtime() { return runtime_; }
    const std::filesystem::path& root() const { return root_.path(); }

    // Runs the setup hook (its sync server on 127.0.0.1); the state it registers is then
    // available here.
    void setup();
    SharedPairingState state();
    std::filesystem::path imports_dir();

    struct Call {
        bool handled = false;
        std::optional<Answer> answer;  // waited for when handled
    };
    // Dispatches `name` with the argument object written as JSON.
    Call call(const std::string& name, std::string_view args_json = "{}");

private:
    TempDir root_;
    shell::Runtime runtime_;
    shell::App app_;
};

// Runs a command coroutine on `runtime` and waits for its reply (rethrowing its failure).
template <class T>
T run_to_end(shell::Runtime& runtime, boost::asio::awaitable<T> command) {
    auto result = boost::asio::co_spawn(runtime.executor(), std::move(command), boost::asio::use_future);
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        throw std::runtime_error("command did not finish");
    }
    return result.get();
}

}  // namespace quartela::host::testing

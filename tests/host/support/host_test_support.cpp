/*
 * Test helpers for the host tests: a self-removing temporary folder, whole-file read and write, a
 * way to set a file's times, a responder that keeps the single answer it is given, and TestHost.
 * TestHost is an App on its own temporary folders and runtime; it runs the setup hook and
 * dispatches commands by name, waiting for their answers.
 */
#include "host/support/host_test_support.hpp"

#include "host/host.hpp"

#include <boost/json/parse.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quartela::host::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quartela-host-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the buffer holds the created path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are restored first so a test that removed them does not block removal;
    // errors are ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream's state after writing covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void set_modified(const std::filesystem::path& path, long long seconds, long nanoseconds) {
    timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    // Both the access and modification times are set, on the link itself rather than its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("utimensat failed on " + path.string());
    }
}

std::optional<Answer> RecordingResponder::wait() {
    std::unique_lock lock(mutex_);
    // Waits up to 60 seconds and returns an empty optional when no answer was delivered.
    answered_.wait_for(lock, std::chrono::seconds(60), [this] { return answer_.has_value(); });
    return answer_;
}

void RecordingResponder::deliver(bool ok, std::string payload) {
    {
        std::lock_guard lock(mutex_);
        answer_ = Answer{ok, std::move(payload)};
    }
    // Notified after the lock is released so the woken waiter can take it at once.
    answered_.notify_all();
}

namespace {

// Each shell folder is kept apart under the root, with logs under data and webview data under
// cache.
shell::AppPaths paths_under(const std::filesystem::path& root) {
    shell::AppPaths paths;
    paths.app_config = root / "config" / "app";
    paths.app_data = root / "data" / "app";
    paths.app_local_data = paths.app_data;
    paths.app_cache = root / "cache" / "app";
    paths.app_log = paths.app_data / "logs";
    paths.webview_data = paths.app_cache / "webview";
    return paths;
}

}  // namespace

// Members are built in declaration order, root_, runtime_, then app_, so the folders and the
// runtime exist before the App uses them.
TestHost::TestHost() : runtime_(2, 2), app_("fr.quartela.test", paths_under(root_.path()), std::nullopt, runtime_) {}

TestHost::~TestHost() { runtime_.shutdown(); }

void TestHost::setup() { setup_app_serving(app_, local_sync_server()); }

SharedPairingState TestHost::state() { return app_.state().get<shell::RwLock<PairingState>>(); }

std::filesystem::path TestHost::imports_dir() { return app_.paths().app_data / "imports"; }

TestHost::Call TestHost::call(const std::string& name, std::string_view args_json) {
    auto responder = std::make_shared<RecordingResponder>();
    shell::Invocation invocation{name, boost::json::parse(args_json), "main", responder};
    Call call;
    call.handled = dispatch_command(app_, invocation);
    // An unhandled command leaves the answer empty without waiting.
    if (call.handled) call.answer = responder->wait();
    return call;
}

}  // namespace quartela::host::testing

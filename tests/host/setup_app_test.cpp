/*
 * Checks what the setup hook does to an App when it starts: it creates the imports folder,
 * registers an idle pairing state with a fresh code, and sets the main window's icon. It also
 * clears the leftovers of interrupted writes and starts the sync server at the requested address.
 * Each test builds an App on a temporary folder and its own runtime, calls setup_app_serving once
 * with a loopback sync server, and then inspects the file system, the registered state or the fake
 * window host. A failing step must leave no state registered.
 */
#include "host/support/host_test_support.hpp"
#include "host/support/sync_test_server.hpp"

#include "host/host.hpp"
#include "json/json_io.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace quartela;
using namespace quartela::host;
using namespace quartela::host::testing;
namespace fs = std::filesystem;

namespace {

// Window host that knows only the given labels and records each icon it receives as a label and
// width pair; with icon_fails it throws on every icon instead.
class FakeWindows : public shell::WindowHost {
public:
    explicit FakeWindows(std::vector<std::string> labels, bool icon_fails = false)
        : labels_(std::move(labels)), icon_fails_(icon_fails) {}
    bool has_window(const std::string& label) const override {
        return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
    }
    void set_window_icon(const std::string& label, const shell::Icon& icon) override {
        if (icon_fails_) throw std::runtime_error("icon rejected");
        // The width alone is enough for the tests to tell that their 2×2 icon arrived.
        icons_set.push_back({label, icon.width});
    }
    std::vector<std::pair<std::string, int>> icons_set;

private:
    std::vector<std::string> labels_;
    bool icon_fails_;
};

// A 2×2 icon whose 16 bytes give four per pixel.
shell::Icon tiny_icon() { return shell::Icon{2, 2, std::vector<std::uint8_t>(16, 0xFF)}; }

// The data and local data folders are the same, so "imports" always lands directly under the given
// folder.
shell::AppPaths paths_in(const fs::path& app_data) {
    shell::AppPaths paths;
    paths.app_data = app_data;
    paths.app_local_data = app_data;
    return paths;
}

TEST(SetupApp, CreatesTheImportsFolderAndRegistersAnIdleState) {
    TempDir root;
    shell::Runtime runtime(1, 1);
    // Three levels that do not exist yet, so setup must create the parents as well as "imports".
    const fs::path app_data = root.path() / "not" / "yet" / "fr.quartela.app";
    shell::App app("fr.quartela.app", paths_in(app_data), std::nullopt, runtime);
    setup_app_serving(app, local_sync_server());

    EXPECT_TRUE(fs::is_directory(app_data / "imports"));
    auto shared = app.state().get<shell::RwLock<PairingState>>();
    ASSERT_TRUE(shared);
    auto state = shared->read();
    // The pairing code drawn at start is eight characters long.
    EXPECT_EQ(state->code.size(), 8u);
    EXPECT_EQ(state->imports_dir, app_data / "imports");
    EXPECT_FALSE(state->in_progress);
    EXPECT_FALSE(state->completed);
    EXPECT_FALSE(state->transfer_started);
    // Sorted writing makes the empty bootstrap data compare as one fixed text.
    EXPECT_EQ(json::write_sorted(state->bootstrap_data), R"({"inspections":[],"properties":[]})");
}

TEST(SetupApp, KeepsAnExistingImportsFolderAndItsFiles) {
    TempDir root;
    shell::Runtime runtime(1, 1);
    // An earlier upload that setup must neither remove nor rewrite.
    fs::create_directories(root.path() / "imports");
    write_file(root.path() / "imports" / "earlier.json", R"({"data":{}})");
    shell::App app("fr.quartela.app", paths_in(root.path()), std::nullopt, runtime);
    setup_app_serving(app, local_sync_server());
    EXPECT_EQ(read_file(root.path() / "imports" / "earlier.json"), R"({"data":{}})");
}

// What a kill during a write leaves beside its target, among what must stay: the start
// removes exactly the temporary files of the program's form (for uploads in the imports
// folder, for PDF reports in Downloads) that no live writer holds.
TEST(SetupApp, RemovesTheTemporaryFilesOfWritesCutShortAndNothingElse) {
    // File is a plain regular file and HeldByAWriter is a file with an exclusive flock on it.
    // Folder is a directory and Link is a symlink to a user file, each named like a temporary
    // file.
    enum class Kind { File, HeldByAWriter, Folder, Link };
    struct Case {
        bool in_downloads;
        const char* name;
        Kind kind;
        bool removed;
    };
    // The table pins the expected form: a leading dot, a non-empty name ending in ".json" in
    // imports or ".pdf" in any case in Downloads, then exactly 12 lowercase hex digits and ".tmp".
    // Uppercase hex, 11 digits, a missing dot, an empty base name or a trailing extra suffix all
    // keep the file.
    const Case cases[] = {
        {false, ".0b7c-phone.json.0123456789ab.tmp", Kind::File, true},
        {false, ".e2e-phone.json.a0b1c2d3e4f5.tmp", Kind::File, true},
        {false, ".1f2e-phone.json.00112233aabb.tmp", Kind::HeldByAWriter, false},
        {false, "0b7c-phone.json", Kind::File, false},
        {false, ".hidden.json", Kind::File, false},
        {false, ".0b7c-phone.json.0123456789AB.tmp", Kind::File, false},
        {false, ".0b7c-phone.json.0123456789a.tmp", Kind::File, false},
        {false, "0b7c-phone.json.0123456789ab.tmp", Kind::File, false},
        {false, ".json.0123456789ab.tmp", Kind::File, false},
        {false, ".notes.txt.0123456789ab.tmp", Kind::File, false},
        {false, ".0b7c-phone.json.0123456789ab.tmp.json", Kind::File, false},
        {false, ".a-phone.json.0123456789ab.tmp", Kind::Folder, false},
        {false, ".b-phone.json.0123456789ab.tmp", Kind::Link, false},
        {false, "notes.txt", Kind::File, false},
        {true, ".EDL_Dupont_2025-01-15.pdf.0123456789ab.tmp", Kind::File, true},
        {true, ".RAPPORT.PDF.a0b1c2d3e4f5.tmp", Kind::File, true},
        {true, ".EDL_Martin.pdf.00112233aabb.tmp", Kind::HeldByAWriter, false},
        {true, "EDL_Dupont_2025-01-15.pdf", Kind::File, false},
        {true, "sauvegarde-edl-2025-01-15.json", Kind::File, false},
        {true, ".lettre.odt.0123456789ab.tmp", Kind::File, false},
        {true, ".goutputstream-4XQ2B1", Kind::File, false},
        {true, ".c.pdf.0123456789ab.tmp", Kind::Folder, false},
    };
    TempDir root;
    shell::Runtime runtime(1, 1);
    const fs::path imports = root.path() / "imports";
    const fs::path downloads = test_downloads_folder();
    fs::create_directories(imports);
    fs::create_directories(downloads);
    // Target of the Link case, which must survive even though the link's name matches the form.
    write_file(root.path() / "user-file.json", "user");
    std::vector<int> writers;
    for (const auto& c : cases) {
        const fs::path path = (c.in_downloads ? downloads : imports) / c.name;
        switch (c.kind) {
        case Kind::File: write_file(path, c.name); break;
        case Kind::HeldByAWriter: {
            write_file(path, c.name);
            // An open descriptor with LOCK_EX stands for a writer still at work; O_CLOEXEC keeps
            // it out of any child process.
            int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            writers.push_back(fd);
            break;
        }
        case Kind::Folder: fs::create_directory(path); break;
        case Kind::Link: fs::create_symlink(root.path() / "user-file.json", path); break;
        }
    }

    shell::App app("fr.quartela.app", paths_in(root.path()), std::nullopt, runtime);
    setup_app_serving(app, local_sync_server());

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in_downloads ? "Downloads/" : "imports/") + c.name);
        const fs::path path = (c.in_downloads ? downloads : imports) / c.name;
        // symlink_status checks the entry itself, so a link counts as present even if its target
        // were gone.
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.removed);
        if (!c.removed && (c.kind == Kind::File || c.kind == Kind::HeldByAWriter)) {
            // A kept file must also keep its content, which was written as its own name.
            EXPECT_EQ(read_file(path), c.name);
        }
    }
    EXPECT_EQ(read_file(root.path() / "user-file.json"), "user");
    // The locks are released only after the checks, so they were held for the whole of setup.
    for (int fd : writers) ::close(fd);
    for (const auto& c : cases) {
        // The Downloads folder is shared by every test rather than living under the temporary
        // root, so the entries made here are removed by hand.
        if (c.in_downloads) fs::remove_all(downloads / c.name);
    }
}

// The icon goes to the window labelled "main" only when the App has an icon and that window
// exists. In every case the pairing state is still registered.
TEST(SetupApp, GivesWindowMainTheIconOnlyWhenBothExist) {
    struct Case {
        const char* name;
        std::optional<shell::Icon> icon;
        std::vector<std::string> windows;
        bool icon_set;
    };
    const Case cases[] = {
        {"icon and window", tiny_icon(), {"main"}, true},
        {"no icon", std::nullopt, {"main"}, false},
        {"no window main", tiny_icon(), {"other"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        shell::Runtime runtime(1, 1);
        FakeWindows windows(c.windows);
        shell::App app("fr.quartela.app", paths_in(root.path()), c.icon, runtime);
        app.set_windows(&windows);
        setup_app_serving(app, local_sync_server());
        EXPECT_EQ(windows.icons_set.size(), c.icon_set ? 1u : 0u);
        if (c.icon_set) {
            EXPECT_EQ(windows.icons_set[0].first, "main");
            EXPECT_EQ(windows.icons_set[0].second, 2);
        }
        EXPECT_TRUE(app.state().get<shell::RwLock<PairingState>>());
    }
}

// Two ways to fail: the icon step throwing, and the imports folder sitting under a regular file.
// In both, the error reaches the caller and no pairing state is registered.
TEST(SetupApp, AFailedStepStopsBeforeAnyStateIsRegistered) {
    TempDir root;
    shell::Runtime runtime(1, 1);
    {
        FakeWindows windows({"main"}, /*icon_fails=*/true);
        shell::App app("fr.quartela.app", paths_in(root.path() / "a"), tiny_icon(), runtime);
        app.set_windows(&windows);
        // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
        // std::runtime_error.
        EXPECT_THROW(
            {
                try {
                    setup_app_serving(app, local_sync_server());
                } catch (const std::exception& error) {
                    EXPECT_STREQ(error.what(), "icon rejected");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_FALSE(app.state().get<shell::RwLock<PairingState>>());
        // The data folder was never created, so the icon step runs before the folder is made.
        EXPECT_FALSE(fs::exists(root.path() / "a"));
    }
    {
        write_file(root.path() / "file", "x");
        // Creating folders under "file", a regular file, fails with ENOTDIR, and the test expects
        // that text as the error.
        shell::App app("fr.quartela.app", paths_in(root.path() / "file" / "app"), std::nullopt, runtime);
        try {
            setup_app_serving(app, local_sync_server());
            // Reached only if setup did not throw.
            ADD_FAILURE() << "set up";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Not a directory (os error 20)");
        }
        EXPECT_FALSE(app.state().get<shell::RwLock<PairingState>>());
    }
}

TEST(SetupApp, StartsTheSyncServerWhereItIsTold) {
    TempDir root;
    shell::Runtime runtime(2, 1);
    // A free port on 127.0.0.1, found by binding 0 and releasing it.
    std::uint16_t port;
    {
        boost::asio::io_context io;
        // Binding port 0 lets the system choose a free port; the acceptor is closed at the end of
        // the block so the server can take that port.
        boost::asio::ip::tcp::acceptor probe(
            io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        port = probe.local_endpoint().port();
    }
    shell::App app("fr.quartela.app", paths_in(root.path()), std::nullopt, runtime);
    setup_app_serving(app, local_sync_server(port));
    // The server starts as a task of its own: wait for it to listen.
    std::optional<HttpResponse> health;
    // Up to 3,000 attempts with 20 ms between refused connections, so about 60 seconds at most.
    for (int attempt = 0; attempt < 3'000 && !health; ++attempt) {
        try {
            TestConnection connection(port);
            health = connection.exchange(http_request("GET", "/health"));
        } catch (const boost::system::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "quartela-local-sync-v1");
    runtime.shutdown();  // closes the server
}

TEST(SetupApp, EveryStartDrawsItsOwnCode) {
    TempDir root;
    shell::Runtime runtime(1, 1);
    shell::App first("fr.quartela.app", paths_in(root.path()), std::nullopt, runtime);
    // Both Apps share the same folders, so only the code drawn at each start can tell them apart.
    shell::App second("fr.quartela.app", paths_in(root.path()), std::nullopt, runtime);
    setup_app_serving(first, local_sync_server());
    setup_app_serving(second, local_sync_server());
    EXPECT_NE(first.state().get<shell::RwLock<PairingState>>()->read()->code,
              second.state().get<shell::RwLock<PairingState>>()->read()->code);
}

}  // namespace

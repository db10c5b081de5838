// Points HOME and the XDG folders at a temporary tree before anything asks GLib for them
// (GLib reads them once and keeps the answers), so that the Downloads folder of the tests is
// a folder of their own.
#include "host/support/host_test_support.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quartela::host::testing {

namespace {

struct TestEnvironment {
    std::filesystem::path root;
    std::filesystem::path downloads;

    TestEnvironment() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quartela-env-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        const auto home = root / "home";
        const auto config = root / "config";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(config);
        downloads = home / "T\xC3\xA9l\xC3\xA9" "chargements";
        std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    }
    ~TestEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

TestEnvironment environment;

}  // namespace

std::filesystem::path test_downloads_folder() { return environment.downloads; }

}  // namespace quartela::host::testing

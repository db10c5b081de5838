#include "shell/download_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

namespace fs = std::filesystem;
using quartela::shell::download_file_name;
using quartela::shell::reserve_download_file;

TEST(DownloadFile, SuggestedNameIsReducedToAPlainFileName) {
    struct Case {
        const char* suggested;
        const char* name;
    };
    for (const Case& c : {Case{"sauvegarde-edl-2025-01-15.json", "sauvegarde-edl-2025-01-15.json"},
                          Case{"../../.bashrc", "bashrc"}, Case{"/etc/passwd", "passwd"}, Case{"", "download"},
                          Case{"..", "download"}, Case{"a/b/", "download"}}) {
        EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
    }
}

TEST(DownloadFile, ReservesTheNameThenNumberedFreeNamesKeepingEarlierFiles) {
    fs::path folder = fs::temp_directory_path() / ("quartela-downloads-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::path downloads = folder / "Downloads";  // made on the first download
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b.json");
    std::ofstream(downloads / "b.json") << "first";
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b (1).json");
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b (2).json");
    EXPECT_EQ(reserve_download_file(downloads, "notes"), downloads / "notes");
    EXPECT_EQ(reserve_download_file(downloads, "notes"), downloads / "notes (1)");
    std::ifstream first(downloads / "b.json");
    std::string text;
    first >> text;
    EXPECT_EQ(text, "first");
    fs::remove_all(folder);
}

TEST(DownloadFile, AFolderThatCannotBeMadeIsAnError) {
    EXPECT_THROW(reserve_download_file("/proc/quartela-no-such/Downloads", "b.json"), std::exception);
}

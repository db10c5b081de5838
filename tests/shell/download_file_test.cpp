/*
 * Tests the download helpers: download_file_name cuts a suggested name down to a bare file name,
 * and reserve_download_file takes the first free name in Downloads, making the folder when it is
 * missing. move_download_into carries a finished file from the unfinished-downloads folder into
 * Downloads, and remove_unfinished_downloads clears what interrupted downloads left. ScratchFolder
 * gives each test its own folder under a chosen parent. content_of and names_in read back file
 * bytes and sorted listings for exact comparison.
 */
#include "shell/download_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quartela::shell;

namespace {

// A fresh folder named after this process under `parent`, removed at the end.
class ScratchFolder {
public:
    // The process id in the name keeps concurrent runs apart, and any folder already at that path
    // is removed so the test starts empty.
    explicit ScratchFolder(const fs::path& parent, const std::string& name)
        : path_(parent / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Runs on scope exit, so the folder goes even when an ASSERT returns from the test early.
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// directory_iterator gives no fixed order, so the names are sorted before being compared to a
// literal vector.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DownloadFile, SuggestedNameIsReducedToAPlainFileName) {
    struct Case {
        const char* suggested;
        const char* name;
    };
    // Folders and leading dots are dropped, so "../../.bashrc" becomes "bashrc". A name that
    // leaves nothing usable, such as "", ".." or one ending in a slash, falls back to "download".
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
    // The first call creates the missing Downloads folder and returns the suggested name
    // unchanged.
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b.json");
    std::ofstream(downloads / "b.json") << "first";
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b (1).json");
    // Nothing was written under "b (1).json", yet this call skips it, so a reservation alone
    // occupies its name.
    EXPECT_EQ(reserve_download_file(downloads, "b.json"), downloads / "b (2).json");
    EXPECT_EQ(reserve_download_file(downloads, "notes"), downloads / "notes");
    // A name without an extension takes the number at its end.
    EXPECT_EQ(reserve_download_file(downloads, "notes"), downloads / "notes (1)");
    std::ifstream first(downloads / "b.json");
    std::string text;
    first >> text;
    // Reserving new names never overwrote the file written under the plain name.
    EXPECT_EQ(text, "first");
    fs::remove_all(folder);
}

TEST(DownloadFile, AFolderThatCannotBeMadeIsAnError) {
    // Folders cannot be created under /proc, so the missing Downloads folder cannot be made and
    // the call throws.
    EXPECT_THROW(reserve_download_file("/proc/quartela-no-such/Downloads", "b.json"), std::exception);
}

// A download is written in the data folder and takes its name in Downloads only once whole:
// renamed on one file system, copied from another (here tmpfs to the temporary folder's).
TEST(DownloadFile, ACompleteDownloadMovesIntoDownloadsUnderAFreeNameFromEitherFileSystem) {
    ScratchFolder home(fs::temp_directory_path(), "quartela-home");
    const fs::path downloads = home.path() / "Downloads";
    struct Case {
        const char* label;
        fs::path data_parent;
        const char* expected;
    };
    // 3 << 20 gives a payload of 3,145,728 bytes, compared byte for byte after each move.
    const std::string backup(3 << 20, '{');
    fs::create_directories(downloads);
    // The plain name is already taken, so the first move must land on " (1)" and the second,
    // finding that taken too, on " (2)".
    std::ofstream(downloads / "sauvegarde-edl-2025-01-15.json") << "earlier";
    ASSERT_TRUE(fs::is_directory("/dev/shm"));
    for (const Case& c : {Case{"same file system", home.path(), "sauvegarde-edl-2025-01-15 (1).json"},
                          Case{"another file system", "/dev/shm", "sauvegarde-edl-2025-01-15 (2).json"}}) {
        SCOPED_TRACE(c.label);
        // The data folder sits under home for the same-file-system case and under /dev/shm for the
        // other.
        ScratchFolder data(c.data_parent, "quartela-data");
        const fs::path unfinished = unfinished_downloads_folder(data.path());
        fs::create_directories(unfinished);
        const fs::path written = unfinished_download_file(unfinished);
        std::ofstream(written, std::ios::binary) << backup;

        EXPECT_EQ(move_download_into(written, downloads, "sauvegarde-edl-2025-01-15.json"), downloads / c.expected);
        EXPECT_EQ(content_of(downloads / c.expected), backup);
        // In both cases the source must be gone afterwards, so a copy across file systems is
        // followed by removal of the written file.
        EXPECT_TRUE(fs::is_empty(unfinished));
    }
    EXPECT_EQ(names_in(downloads), (std::vector<std::string>{"sauvegarde-edl-2025-01-15 (1).json",
                                                             "sauvegarde-edl-2025-01-15 (2).json",
                                                             "sauvegarde-edl-2025-01-15.json"}));
    // The file that was there before keeps its own content.
    EXPECT_EQ(content_of(downloads / "sauvegarde-edl-2025-01-15.json"), "earlier");
}

TEST(DownloadFile, WhatDownloadsCutShortLeftIsRemovedAndNothingElse) {
    ScratchFolder home(fs::temp_directory_path(), "quartela-home");
    const fs::path data = home.path() / "data";
    const fs::path downloads = home.path() / "Downloads";
    const fs::path unfinished = unfinished_downloads_folder(data);
    fs::create_directories(unfinished);
    fs::create_directories(data / "imports");
    // A truncated file and an empty one are both left in the unfinished folder, and both must go.
    std::ofstream(unfinished_download_file(unfinished)) << "{\"schema\":1,\"exported";
    std::ofstream(unfinished_download_file(unfinished));
    // Files and folders of the data folder outside the unfinished folder must survive.
    std::ofstream(data / "quartela.sqlite") << "db";
    // In Downloads: the copy of a backup cut short goes; one still being copied (its lock held),
    // the backups themselves and the files of other programs stay.
    fs::create_directories(downloads);
    const std::vector<std::string> kept = {".lettre.odt.0123456789ab.tmp", ".sauvegarde-edl-2025-01-16.json.00112233aabb.tmp",
                                           "sauvegarde-edl-2025-01-15.json", "sauvegarde-edl-2025-01-16.json"};
    for (const auto& name : kept) std::ofstream(downloads / name) << name;
    std::ofstream(downloads / ".sauvegarde-edl-2025-01-15 (1).json.0123456789ab.tmp") << "{\"sch";
    // An exclusive flock on this temporary file marks it as still being written, so it must stay
    // even though it is shaped like the one that is removed.
    int writer = ::open((downloads / ".sauvegarde-edl-2025-01-16.json.00112233aabb.tmp").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    remove_unfinished_downloads(unfinished, downloads);

    // The unfinished folder itself is removed, not just emptied.
    EXPECT_FALSE(fs::exists(unfinished));
    EXPECT_EQ(names_in(data), (std::vector<std::string>{"imports", "quartela.sqlite"}));
    EXPECT_EQ(names_in(downloads), kept);
    // Contents are compared too, so a kept file must also be left unrewritten.
    for (const auto& name : kept) EXPECT_EQ(content_of(downloads / name), name);
    ::close(writer);
}

TEST(DownloadFile, ADownloadThatCannotBeMovedIsRemoved) {
    ScratchFolder data(fs::temp_directory_path(), "quartela-data");
    const fs::path written = data.path() / "written";
    std::ofstream(written) << "{}";
    // The move fails because Downloads cannot be made under /proc, and the written file is deleted
    // rather than left behind.
    EXPECT_THROW(move_download_into(written, "/proc/quartela-no-such/Downloads", "b.json"), std::exception);
    EXPECT_FALSE(fs::exists(written));
}

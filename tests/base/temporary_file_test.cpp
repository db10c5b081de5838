/*
 * Tests TemporaryFile and its cleanup: a temporary is made beside its target under a name
 * is_temporary_file_name accepts, is kept by remove_abandoned_temporary_files while open, and
 * replaces the target on rename_over_target, while one dropped without renaming leaves no file.
 * Each test works in a folder named after the process id.
 */
#include "base/temporary_file.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quartela::base;

namespace {

class TemporaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps tests running in other processes out of this folder.
        folder_ = fs::temp_directory_path() / ("quartela-temporary-" + std::to_string(::getpid()));
        // Clears a folder left by an earlier run with the same id.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
        // Sorted so that comparisons do not depend on the order the directory lists entries.
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::string content_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(TemporaryFileTest, AWriteInProgressIsKeptByTheCleanUpAndEndsAsItsTarget) {
    const fs::path target = folder_ / "0b7c-phone.json";
    {
        std::ofstream(target) << "old";
        TemporaryFile temporary(target);
        const std::string name = temporary.path().filename().string();
        EXPECT_EQ(temporary.path().parent_path(), folder_);
        EXPECT_TRUE(is_temporary_file_name(name, ".json")) << name;
        ASSERT_EQ(::write(temporary.fd(), "new", 3), 3);

        // Run while the temporary is still open; the expectation below is that it keeps the file.
        remove_abandoned_temporary_files(folder_, ".json");
        EXPECT_EQ(names(), (std::vector<std::string>{name, "0b7c-phone.json"}));

        temporary.rename_over_target();
    }
    // Only the target remains after the rename: the temporary's destructor removes nothing more.
    EXPECT_EQ(names(), std::vector<std::string>{"0b7c-phone.json"});
    EXPECT_EQ(content_of(target), "new");
}

TEST_F(TemporaryFileTest, AWriteGivenUpLeavesNothingAndTwoWritesNeverShareAFile) {
    const fs::path target = folder_ / "EDL.pdf";
    {
        TemporaryFile first(target);
        TemporaryFile second(target);
        // Two writes to one target get different names, so neither overwrites the other's data.
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(names().size(), 2u);
    }
    // Both destructors, with no rename, removed their files.
    EXPECT_TRUE(names().empty());
}

TEST(TemporaryFileName, OnlyTheProgramsOwnFormForTheGivenKindOfTarget) {
    struct Case {
        const char* name;
        const char* ending;
        bool temporary;
    };
    // Accepted only: a leading dot, a name, the given ending in either case, a dot, twelve
    // lowercase hex digits and ".tmp"; for example uppercase digits, eleven or thirteen digits,
    // ".TMP", a wrong ending or a missing leading dot are refused.
    for (const Case& c : {Case{".a.json.0123456789ab.tmp", ".json", true},
                          Case{".a.PDF.0123456789ab.tmp", ".pdf", true},
                          Case{".a.json.0123456789ab.tmp", ".pdf", false},
                          Case{".json.0123456789ab.tmp", ".json", false},
                          Case{"..json.0123456789ab.tmp", ".json", false},
                          Case{"a.json.0123456789ab.tmp", ".json", false},
                          Case{".a.json.0123456789AB.tmp", ".json", false},
                          Case{".a.json.0123456789abc.tmp", ".json", false},
                          Case{".a.json0123456789ab.tmp", ".json", false},
                          Case{".a.json.0123456789a.tmp", ".json", false},
                          Case{".a.json.0123456789ab.TMP", ".json", false},
                          Case{".a.json.0123456789ab.tmp.json", ".json", false},
                          Case{".goutputstream-4XQ2B1", ".json", false}}) {
        EXPECT_EQ(is_temporary_file_name(c.name, c.ending), c.temporary) << c.name << " for " << c.ending;
    }
}

}  // namespace

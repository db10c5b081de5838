/*
 * Drives the "plugin:fs" commands through the harness's call and checks both the answers and the
 * files on disk. The fixture makes the data folder and puts a "secret.txt" in a sibling "outside"
 * folder that every refused call must leave untouched. The tests cover several cases. Paths that
 * leave the application folders by "..", doubled slashes, links or an absolute path elsewhere are
 * refused. Every application folder is accepted however its path is spelled. Links are reported,
 * not followed. Ordinary reads, writes, copies, renames and removals work, and errors follow the
 * "(os error N)" and "invalid args" forms.
 */
#include "support/plugin_harness.hpp"

#include <boost/json/serialize.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quartela::shell {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Reads raw bytes so that binary content and UTF-8 text compare exactly.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first, so a fixture can place a file at any depth.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FilePluginTest : public testing::PluginHarness {
protected:
    // Every test starts with an existing data folder and a file outside it whose content is
    // checked after refused calls.
    FilePluginTest() {
        fs::create_directories(data());
        write_text(outside() / "secret.txt", "secret");
    }
    // The outside folder lies beside the data folder in the harness's temporary folder, so from
    // inside it can only be reached by "..", a link or an absolute path.
    fs::path outside() const { return temp.path() / "outside"; }

    // Adds the "plugin:fs|" prefix, the key form the permission table uses for file commands.
    testing::Answer fs_call(const std::string& command, json::object args) {
        return call("plugin:fs|" + command, std::move(args));
    }
    testing::Answer write_text_file(const std::string& path, const std::string& text) {
        return fs_call("write_text_file", {{"path", path}, {"data", text}});
    }
};

TEST_F(FilePluginTest, PathsOutsideTheApplicationFoldersAreRefusedAndNothingIsWritten) {
    // One link points at an outside folder. The other dangles, so a write through it would create
    // the outside file.
    fs::create_directory_symlink(outside(), data() / "link-out");
    fs::create_symlink(outside() / "created-through-link.txt", data() / "dangling-out");
    // An existing folder beside the data folder, so its refusal must come from the scope check and
    // not from a missing folder.
    fs::create_directories(temp.path() / "data-evil");

    const std::string d = data().string();
    struct Case {
        std::string path;
        fs::path would_write;
        // Appended to the expected error only for paths refused because they are not absolute.
        std::string suffix = "";
    };
    // Each case pairs the spelling sent with the file it would really write once "..", doubled
    // slashes and links are resolved.
    for (const auto& c : std::vector<Case>{
             {d + "/../outside/new.txt", outside() / "new.txt"},
             {d + "//..//outside//new.txt", outside() / "new.txt"},
             {d + "/./sub/../../outside/new.txt", outside() / "new.txt"},
             {d + "/link-out/new.txt", outside() / "new.txt"},
             {d + "/link-out/secret.txt", outside() / "secret.txt"},
             {d + "/dangling-out", outside() / "created-through-link.txt"},
             {(temp.path() / "data-evil" / "new.txt").string(), temp.path() / "data-evil" / "new.txt"},
             {temp.path().string(), temp.path()},
             {"new.txt", fs::current_path() / "new.txt", " (not an absolute path)"},
             {"", fs::path(), " (not an absolute path)"},
         }) {
        // Existence is recorded before the call and compared after it, proving a refused write
        // created nothing; overwriting of secret.txt is caught by the content check after the
        // loop.
        const bool existed = !c.would_write.empty() && fs::exists(c.would_write);
        auto answer = write_text_file(c.path, "written");
        EXPECT_FALSE(answer.ok) << c.path;
        // The error echoes the path exactly as sent, not its resolved form.
        EXPECT_EQ(answer.payload, "forbidden path: " + c.path + c.suffix);
        // The empty path has no file to check.
        if (!c.would_write.empty()) {
            EXPECT_EQ(fs::exists(c.would_write), existed) << c.path;
        }
    }
    EXPECT_EQ(read_text(outside() / "secret.txt"), "secret");

    // Reads, listings and removals are refused the same way.
    for (const auto& [command, path] : std::vector<std::pair<std::string, std::string>>{
             {"read_text_file", "/etc/passwd"},
             {"read_file", "//etc//passwd"},
             {"read_text_file", d + "/link-out/secret.txt"},
             {"read_dir", d + "/.."},
             {"exists", (outside() / "secret.txt").string()},
             {"remove", (outside() / "secret.txt").string()},
         }) {
        // Each of these commands is refused by the same path check, so even exists tells nothing
        // about a file outside.
        auto answer = fs_call(command, {{"path", path}});
        EXPECT_FALSE(answer.ok) << command << " " << path;
        EXPECT_EQ(answer.payload, "forbidden path: " + path);
    }
    EXPECT_TRUE(fs::exists(outside() / "secret.txt"));

    auto moved = fs_call("rename", {{"oldPath", (outside() / "secret.txt").string()},
                                    {"newPath", d + "/stolen.txt"}});
    // The outside source is refused although the destination is inside.
    EXPECT_EQ(moved.payload, "forbidden path: " + (outside() / "secret.txt").string());
    auto copied = fs_call("copy_file", {{"fromPath", d + "/nothing.txt"},
                                        {"toPath", (outside() / "copy.txt").string()}});
    // The source is inside and merely missing, yet the error names the outside destination, so
    // both paths are checked before any file is touched.
    EXPECT_EQ(copied.payload, "forbidden path: " + (outside() / "copy.txt").string());
    EXPECT_FALSE(fs::exists(d + "/stolen.txt"));
}

TEST_F(FilePluginTest, EveryApplicationFolderIsAllowedWhateverTheSpelling) {
    // paths() gives the application folders; config, cache and log must be allowed like the data
    // folder.
    const auto& paths = app.paths();
    fs::create_directories(data() / "real");
    // The alias stays inside the data folder, so writes through it are allowed and land in "real".
    fs::create_directory_symlink(data() / "real", data() / "alias");
    struct Case {
        std::string path;
        fs::path written;
    };
    for (const auto& c : std::vector<Case>{
             {(paths.app_config / "settings.txt").string(), paths.app_config / "settings.txt"},
             {(paths.app_cache / "c.txt").string(), paths.app_cache / "c.txt"},
             {(paths.app_log / "run.log").string(), paths.app_log / "run.log"},
             {data().string() + "//sub///deep.txt", data() / "sub" / "deep.txt"},
             {data().string() + "/./x/../dotted.txt", data() / "dotted.txt"},
             {data().string() + "/alias/linked.txt", data() / "real" / "linked.txt"},
         }) {
        // Parents are made here because a write into a missing folder fails with os error 2.
        fs::create_directories(c.written.parent_path());
        auto answer = write_text_file(c.path, "ok " + c.path);
        ASSERT_TRUE(answer.ok) << c.path << ": " << answer.payload;
        // A successful write answers with JSON null.
        EXPECT_EQ(answer.payload, "null");
        // Each case writes its own path as content, so a file reached by the wrong case would
        // show.
        EXPECT_EQ(read_text(c.written), "ok " + c.path);
    }
}

TEST_F(FilePluginTest, LinksPointingOutAreSeenButNotFollowed) {
    // A link inside the data folder that points at the outside secret.txt.
    fs::create_symlink(outside() / "secret.txt", data() / "out.txt");
    const std::string link = (data() / "out.txt").string();

    // lstat describes the link itself and is allowed, while stat would follow it outside and is
    // refused.
    auto info = fs_call("lstat", {{"path", link}});
    ASSERT_TRUE(info.ok) << info.payload;
    EXPECT_EQ(info.json().at("isSymlink"), json::value(true));
    EXPECT_EQ(fs_call("stat", {{"path", link}}).payload, "forbidden path: " + link);

    // read_dir reports the link as a symlink that is neither a file nor a directory, describing
    // the link and not its target.
    auto listing = fs_call("read_dir", {{"path", data().string()}});
    EXPECT_EQ(listing.payload,
              R"([{"isDirectory":false,"isFile":false,"isSymlink":true,"name":"out.txt"}])");

    // Removing the link removes the link, not what it points to.
    EXPECT_TRUE(fs_call("remove", {{"path", link}}).ok);
    EXPECT_FALSE(fs::is_symlink(data() / "out.txt"));
    // The target outside keeps its content.
    EXPECT_EQ(read_text(outside() / "secret.txt"), "secret");
}

TEST_F(FilePluginTest, ReadsWritesAndFolderWorkInsideTheDataFolder) {
    const std::string d = data().string();
    // A recursive mkdir makes both levels; without recursive an existing folder fails with the
    // system message and "(os error 17)".
    ASSERT_TRUE(fs_call("mkdir", {{"path", d + "/a/b"}, {"recursive", true}}).ok);
    auto plain_mkdir = fs_call("mkdir", {{"path", d + "/a/b"}});
    EXPECT_EQ(plain_mkdir.payload, "File exists (os error 17)");

    // write_file takes a JSON array of byte values and read_file returns one, so 0, 255, 10 and
    // 128 round-trip as four raw bytes.
    ASSERT_TRUE(fs_call("write_file", {{"path", d + "/a/bytes.bin"}, {"data", json::array{0, 255, 10, 128}}}).ok);
    EXPECT_EQ(fs_call("read_file", {{"path", d + "/a/bytes.bin"}}).payload, "[0,255,10,128]");
    EXPECT_EQ(read_text(data() / "a" / "bytes.bin"), std::string("\x00\xff\x0a\x80", 4));

    // Non-ASCII letters, quotes and a newline must round-trip; read_text_file answers with a JSON
    // string.
    ASSERT_TRUE(write_text_file(d + "/a/note.txt", "état des lieux \"1\"\n").ok);
    EXPECT_EQ(fs_call("read_text_file", {{"path", d + "/a/note.txt"}}).json(),
              json::value("état des lieux \"1\"\n"));
    auto not_text = fs_call("read_text_file", {{"path", d + "/a/bytes.bin"}});
    // The byte 0xFF never occurs in UTF-8, so reading bytes.bin as text fails.
    EXPECT_EQ(not_text.payload, "stream did not contain valid UTF-8");

    EXPECT_EQ(fs_call("exists", {{"path", d + "/a/note.txt"}}).payload, "true");
    // A missing file gives false rather than an error.
    EXPECT_EQ(fs_call("exists", {{"path", d + "/a/none.txt"}}).payload, "false");

    auto info = fs_call("stat", {{"path", d + "/a/note.txt"}});
    ASSERT_TRUE(info.ok) << info.payload;
    const auto stat_reply = info.json();
    const auto& stat = stat_reply.as_object();
    // size is the byte count on disk, in which each "é" counts two bytes.
    EXPECT_EQ(stat.at("size"), json::value(static_cast<std::int64_t>(fs::file_size(data() / "a" / "note.txt"))));
    EXPECT_EQ(stat.at("isFile"), json::value(true));
    EXPECT_EQ(stat.at("isDirectory"), json::value(false));
    // mtime is in milliseconds since the epoch: 1.6e12 ms is about 1.6e9 seconds, a bound a value
    // in seconds could not pass.
    EXPECT_GT(stat.at("mtime").as_int64(), 1'600'000'000'000);

    ASSERT_TRUE(fs_call("copy_file", {{"fromPath", d + "/a/note.txt"}, {"toPath", d + "/a/copy.txt"}}).ok);
    ASSERT_TRUE(fs_call("rename", {{"oldPath", d + "/a/copy.txt"}, {"newPath", d + "/a/b/moved.txt"}}).ok);
    // The copy made and then moved into a/b keeps the original text.
    EXPECT_EQ(read_text(data() / "a" / "b" / "moved.txt"), "état des lieux \"1\"\n");

    // copy.txt was renamed away, so the listing holds the subfolder and the two files, in name
    // order with keys sorted.
    EXPECT_EQ(fs_call("read_dir", {{"path", d + "/a"}}).payload,
              R"([{"isDirectory":true,"isFile":false,"isSymlink":false,"name":"b"},)"
              R"({"isDirectory":false,"isFile":true,"isSymlink":false,"name":"bytes.bin"},)"
              R"({"isDirectory":false,"isFile":true,"isSymlink":false,"name":"note.txt"}])");

    // A copy onto an existing file replaces it.
    ASSERT_TRUE(fs_call("copy_file", {{"fromPath", d + "/a/note.txt"}, {"toPath", d + "/a/bytes.bin"}}).ok);
    // The copy replaced the binary content entirely.
    EXPECT_EQ(read_text(data() / "a" / "bytes.bin"), "état des lieux \"1\"\n");

    // A folder that is not empty is removed only with recursive set to true.
    EXPECT_EQ(fs_call("remove", {{"path", d + "/a"}}).payload, "Directory not empty (os error 39)");
    ASSERT_TRUE(fs_call("remove", {{"path", d + "/a"}, {"recursive", true}}).ok);
    EXPECT_FALSE(fs::exists(data() / "a"));
}

TEST_F(FilePluginTest, FailuresCarryTheSystemMessageOrTheArgumentAtFault) {
    const std::string d = data().string();
    fs::create_directories(data());
    std::ofstream(data() / "s.txt") << "same";
    struct Case {
        std::string command;
        json::object args;
        std::string error;
    };
    // System failures give the system message and "(os error N)". Argument faults name the
    // argument and the command, whether it is missing, of the wrong type or out of range.
    for (const auto& c : std::vector<Case>{
             {"read_file", {{"path", d + "/missing.bin"}}, "No such file or directory (os error 2)"},
             {"read_text_file", {{"path", d}}, "Is a directory (os error 21)"},
             {"write_text_file", {{"path", d + "/no/folder.txt"}, {"data", "x"}}, "No such file or directory (os error 2)"},
             {"copy_file", {{"fromPath", d + "/missing.txt"}, {"toPath", d + "/c.txt"}}, "No such file or directory (os error 2)"},
             {"copy_file", {{"fromPath", d}, {"toPath", d + "/c.txt"}}, "Invalid argument (os error 22)"},
             {"copy_file", {{"fromPath", d + "/s.txt"}, {"toPath", d + "/s.txt"}}, "File exists (os error 17)"},
             {"read_file", {}, "invalid args `path` for command `read_file`: command read_file missing required key path"},
             {"write_text_file", {{"path", d + "/t.txt"}, {"data", 3}},
              "invalid args `data` for command `write_text_file`: invalid type: integer `3`, expected a string"},
             {"write_file", {{"path", d + "/t.txt"}, {"data", json::array{1, 300}}},
              "invalid args `data` for command `write_file`: invalid value: integer `300`, expected a byte (0 to 255)"},
             {"write_file", {{"path", d + "/t.txt"}, {"data", "AAEC"}},
              "invalid args `data` for command `write_file`: invalid type: string \"AAEC\", expected a sequence"},
             {"mkdir", {{"path", d + "/m"}, {"recursive", "yes"}},
              "invalid args `recursive` for command `mkdir`: invalid type: string \"yes\", expected a boolean"},
         }) {
        auto answer = fs_call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command << " " << json::serialize(c.args);
        EXPECT_EQ(answer.payload, c.error);
    }
    // None of the failing calls left a file or folder behind.
    EXPECT_FALSE(fs::exists(data() / "t.txt"));
    EXPECT_FALSE(fs::exists(data() / "m"));
    EXPECT_FALSE(fs::exists(data() / "c.txt"));
}

}  // namespace
}  // namespace quartela::shell

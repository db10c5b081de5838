/*
 * Carries out the file plugin's commands. invoke looks the command up in a table of handler
 * functions and posts the work to the runtime's blocking executor, so no file call runs on the
 * caller's thread. On that pool it builds a PathScope from the configured file scope and the app's
 * folders, and wraps the arguments in a FileCall; each handler resolves its path arguments through
 * that scope before touching the disk. A handler returns the JSON text of its reply, which
 * resolves the responder. A std::system_error rejects with the OS error text, and any other
 * exception rejects with its message.
 */
#include "shell/file_plugin.hpp"

#include "base/file_descriptor.hpp"
#include "base/os_error.hpp"
#include "base/utf8.hpp"
#include "base/whole_file.hpp"
#include "base/write_all.hpp"
#include "config/permissions.hpp"
#include "shell/path_scope.hpp"
#include "shell/plugin_support.hpp"

#include <boost/asio/post.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quartela::shell {

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// name() returns this by reference, so it has to be an object that lives for the whole program.
const std::string kPluginName = "fs";

using base::FileDescriptor;

// Creates the file or truncates it, then writes every byte; empty `bytes` leaves an empty file. A
// write failure reported by write_all is thrown as OsError.
void write_whole_file(const fs::path& path, std::string_view bytes) {
    // A newly created file gets mode 0666, less the process umask.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (auto error = base::write_all(file.get(), bytes)) throw base::OsError(error.value());
    file.close();
}

// std::filesystem::copy_file opens its files without close-on-exec, which a process started
// meanwhile by the web view would inherit. Same rules: a regular file only, the target
// replaced unless it is the source itself, the source's permissions given to the copy.
void copy_whole_file(const fs::path& from, const fs::path& to) {
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source_info {};
    if (::fstat(source.get(), &source_info) != 0) base::throw_last_os_error();
    if (!S_ISREG(source_info.st_mode)) throw base::OsError(EINVAL);
    struct stat target_info {};
    // The target is checked before the open below truncates it. Matching device and inode means
    // the target is the source itself, under the same path or a hard link, so EEXIST is thrown
    // before any data is lost.
    if (::stat(to.c_str(), &target_info) == 0) {
        if (target_info.st_dev == source_info.st_dev && target_info.st_ino == source_info.st_ino) {
            throw base::OsError(EEXIST);
        }
        // An existing target that is not a regular file, such as a directory, is refused.
        if (!S_ISREG(target_info.st_mode)) throw base::OsError(EINVAL);
    }
    // A newly created target starts with owner-write only, so it is not readable while incomplete.
    // fchmod then gives it the source's bits; the 07777 mask keeps the permission, setuid, setgid
    // and sticky bits and drops the file type.
    FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IWUSR));
    if (::fchmod(target.get(), source_info.st_mode & 07777) != 0) base::throw_last_os_error();
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) base::throw_last_os_error();
        // A read of zero bytes is end of file.
        if (got == 0) break;
        if (auto error = base::write_all(target.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
            throw base::OsError(error.value());
        }
    }
    target.close();
}

// Writes each byte as an unsigned number from 0 to 255. Bytes 0x41 and 0xFF give "[65,255]", and
// empty input gives "[]". The reserve allows three digits and a comma per byte, plus the two
// brackets.
std::string byte_list_json(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ',';
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    out += ']';
    return out;
}

// mtime is whole seconds times 1000 plus the nanoseconds cut to milliseconds, so tv_sec 10 with
// tv_nsec 999999999 gives 10999.
std::string stat_json(const struct stat& info, bool is_symlink) {
    const std::int64_t mtime_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                                  info.st_mtim.tv_nsec / 1'000'000;
    json::object reply;
    reply["isDirectory"] = S_ISDIR(info.st_mode) != 0;
    reply["isFile"] = S_ISREG(info.st_mode) != 0;
    reply["isSymlink"] = is_symlink;
    reply["mtime"] = mtime_ms;
    reply["size"] = static_cast<std::int64_t>(info.st_size);
    return json::serialize(reply);
}

// One call of a file command: its arguments and the scope its paths must lie in.
struct FileCall {
    std::string_view command;
    // Holds only references, so a FileCall must not outlive the args and scope it is built from;
    // invoke builds one for a single call.
    const json::value& args;
    const PathScope& scope;

    // The argument `key` as a resolved path inside the scope. `follow_last` is false for the
    // commands that act on a symbolic link itself.
    fs::path path(std::string_view key, bool follow_last = true) const {
        return scope.resolve(string_arg(args, command, key), follow_last);
    }
    // bool_arg is given false as its default, so a flag that is left out counts as false.
    bool flag(std::string_view key) const { return bool_arg(args, command, key, false); }
};

// The reply text for commands that have no result.
constexpr std::string_view kNull = "null";

std::string read_file_command(const FileCall& call) { return byte_list_json(base::read_whole_file(call.path("path"))); }

std::string read_text_file_command(const FileCall& call) {
    std::string text = base::read_whole_file(call.path("path"));
    // Invalid UTF-8 rejects the call instead of passing on broken text.
    if (!base::is_valid_utf8(text)) throw std::runtime_error("stream did not contain valid UTF-8");
    // Serialising as a JSON string escapes quotes, backslashes and control characters.
    return json::serialize(json::string_view(text));
}

std::string write_file_command(const FileCall& call) {
    const auto& data = array_arg(call.args, call.command, "data");
    std::string bytes;
    bytes.reserve(data.size());
    for (const auto& element : data) {
        // Only whole numbers from 0 to 255 are accepted. 256, -1, 1.5 or "a" each reject the call
        // with the offending value in the message.
        const auto* byte = element.if_int64();  // the parser gives every small integer as int64
        if (byte == nullptr || *byte < 0 || *byte > 255) {
            throw InvalidArgs("invalid args `data` for command `" + std::string(call.command) +
                              "`: invalid value: " + describe_json_value(element) +
                              ", expected a byte (0 to 255)");
        }
        bytes += static_cast<char>(*byte);
    }
    // The path is resolved and the file opened only after every element has passed, so bad data
    // never truncates an existing file.
    write_whole_file(call.path("path"), bytes);
    return std::string(kNull);
}

std::string write_text_file_command(const FileCall& call) {
    const auto& text = string_arg(call.args, call.command, "data");
    write_whole_file(call.path("path"), text);
    return std::string(kNull);
}

std::string exists_command(const FileCall& call) {
    struct stat info {};
    // stat follows links, so a dangling link reports false.
    if (::stat(call.path("path").c_str(), &info) == 0) return "true";
    // Only "no such entry" and "a component is not a folder" mean false; any other failure, such
    // as EACCES, rejects the call.
    if (errno == ENOENT || errno == ENOTDIR) return "false";
    base::throw_last_os_error();
}

std::string mkdir_command(const FileCall& call) {
    const bool recursive = call.flag("recursive");
    const fs::path path = call.path("path");
    // create_directories treats a folder that already exists as success. The plain mkdir fails
    // with EEXIST in that case, and creates its folder with 0777 less the umask.
    if (recursive) {
        fs::create_directories(path);
    } else if (::mkdir(path.c_str(), 0777) != 0) {
        base::throw_last_os_error();
    }
    return std::string(kNull);
}

std::string read_dir_command(const FileCall& call) {
    std::vector<std::pair<std::string, fs::file_status>> entries;
    // The iterator skips "." and "..". symlink_status reports a link as a link rather than as its
    // target.
    for (const auto& entry : fs::directory_iterator(call.path("path"))) {
        entries.emplace_back(entry.path().filename().string(), entry.symlink_status());
    }
    // Names are sorted by byte order, so the reply does not depend on the order the file system
    // lists them in.
    std::ranges::sort(entries, {}, &std::pair<std::string, fs::file_status>::first);
    json::array reply;
    for (const auto& [name, status] : entries) {
        json::object item;
        item["isDirectory"] = fs::is_directory(status);
        item["isFile"] = fs::is_regular_file(status);
        item["isSymlink"] = fs::is_symlink(status);
        item["name"] = name;
        reply.emplace_back(std::move(item));
    }
    return json::serialize(reply);
}

std::string remove_command(const FileCall& call) {
    const bool recursive = call.flag("recursive");
    // The last component is not followed, and lstat is used, so a link is unlinked itself, even a
    // link to a folder, and its target is left alone.
    const fs::path path = call.path("path", false);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) base::throw_last_os_error();
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0) base::throw_last_os_error();
    } else if (recursive) {
        fs::remove_all(path);
    } else if (::rmdir(path.c_str()) != 0) {
        base::throw_last_os_error();
    }
    return std::string(kNull);
}

std::string rename_command(const FileCall& call) {
    // Neither path follows its last link, so a link is renamed itself. rename replaces an existing
    // target.
    const fs::path from = call.path("oldPath", false);
    const fs::path to = call.path("newPath", false);
    if (::rename(from.c_str(), to.c_str()) != 0) base::throw_last_os_error();
    return std::string(kNull);
}

std::string copy_file_command(const FileCall& call) {
    // Both paths follow links, so copying through a link reads or writes its target.
    const fs::path from = call.path("fromPath");
    const fs::path to = call.path("toPath");
    copy_whole_file(from, to);
    return std::string(kNull);
}

std::string stat_command(const FileCall& call) {
    struct stat info {};
    if (::stat(call.path("path").c_str(), &info) != 0) base::throw_last_os_error();
    // stat follows links, so isSymlink is always false here; lstat_command reports links.
    return stat_json(info, false);
}

std::string lstat_command(const FileCall& call) {
    struct stat info {};
    if (::lstat(call.path("path", false).c_str(), &info) != 0) base::throw_last_os_error();
    return stat_json(info, S_ISLNK(info.st_mode));
}

using Operation = std::string (*)(const FileCall&);

// Looked up by exact name with a linear search; the order of the entries does not affect the
// lookup.
constexpr std::pair<std::string_view, Operation> kOperations[] = {
    {"copy_file", copy_file_command},
    {"exists", exists_command},
    {"lstat", lstat_command},
    {"mkdir", mkdir_command},
    {"read_dir", read_dir_command},
    {"read_file", read_file_command},
    {"read_text_file", read_text_file_command},
    {"remove", remove_command},
    {"rename", rename_command},
    {"stat", stat_command},
    {"write_file", write_file_command},
    {"write_text_file", write_text_file_command},
};

Operation find_operation(std::string_view command) {
    auto found = std::ranges::find(kOperations, command, &std::pair<std::string_view, Operation>::first);
    return found == std::end(kOperations) ? nullptr : found->second;
}

}  // namespace

const std::string& FilePlugin::name() const { return kPluginName; }

void FilePlugin::invoke(App& app, const std::string& command, Invocation invocation) {
    Operation operation = find_operation(command);
    // An unknown command is rejected at once, without using the pool.
    if (operation == nullptr) return invocation.responder->reject(unsupported_command_text(invocation.name));

    // The lambda captures copies of the command and folders and takes over the args and responder,
    // so it owns all it uses after invoke returns. FileCall's command view refers to the lambda's
    // copy.
    boost::asio::post(app.runtime().blocking_executor(),
                      [operation, command, folders = app.paths(), args = std::move(invocation.args),
                       responder = std::move(invocation.responder)] {
                          try {
                              // The scope is built on the pool for each call, from the current
                              // config::file_scope().
                              const PathScope scope(config::file_scope(), folders);
                              responder->resolve_json(operation(FileCall{command, args, scope}));
                          } catch (const std::system_error& error) {
                              responder->reject(base::os_error_text(error.code()));
                          } catch (const std::exception& error) {
                              responder->reject(error.what());
                          }
                      });
}

}  // namespace quartela::shell

/*
 * Names, reserves and moves downloaded files. A free name is claimed by exclusive creation, with
 * numbered variants. A finished file is flushed, given a reserved name, then renamed or, across
 * file systems, copied through a temporary file. Leftovers of interrupted downloads are cleared at
 * start.
 */
#include "shell/download_file.hpp"

#include "base/file_descriptor.hpp"
#include "base/os_error.hpp"
#include "base/system_random.hpp"
#include "base/temporary_file.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quartela::shell {

std::string download_file_name(std::string_view suggested) {
    // Only the text after the last '/' is kept, then leading dots are dropped: "../.x" becomes
    // "x", and "..." becomes "download".
    if (auto slash = suggested.find_last_of('/'); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    while (!suggested.empty() && suggested.front() == '.') suggested.remove_prefix(1);
    return suggested.empty() ? std::string("download") : std::string(suggested);
}

namespace {

// "name.ext" → "name (n).ext"; a name without extension gets the number at its end.
std::string numbered(const std::string& name, int n) {
    auto dot = name.find_last_of('.');
    // A name with no dot, or only a leading one, gets the number at its end: "notes.txt" with 2
    // gives "notes (2).txt", and "a" with 1 gives "a (1)".
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

using base::FileDescriptor;

// Copies `from` whole over `target`, through a temporary file beside it.
void copy_over(const std::filesystem::path& from, const std::filesystem::path& target) {
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    base::TemporaryFile temporary(target);
    for (;;) {
        // With no offset, sendfile advances both file positions. Each call moves at most 1 GiB, 0
        // means the source is at its end, and EINTR retries.
        ssize_t copied = ::sendfile(temporary.fd(), source.get(), nullptr, 1 << 30);
        if (copied == 0) break;
        if (copied < 0 && errno != EINTR) base::throw_last_os_error();
    }
    temporary.rename_over_target();
}

}  // namespace

std::filesystem::path reserve_download_file(const std::filesystem::path& folder, std::string_view suggested) {
    std::filesystem::create_directories(folder);
    const std::string name = download_file_name(suggested);
    for (int n = 0;; ++n) {
        std::filesystem::path candidate = folder / (n == 0 ? name : numbered(name, n));
        // O_EXCL fails with EEXIST when the name is taken, so the next number is tried; any other
        // error ends the search with an exception.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), candidate.string());
    }
}

std::filesystem::path unfinished_downloads_folder(const std::filesystem::path& app_data) {
    return app_data / "unfinished-downloads";
}

std::filesystem::path unfinished_download_file(const std::filesystem::path& unfinished) {
    return unfinished / base::random_hex(8);
}

void remove_unfinished_downloads(const std::filesystem::path& unfinished, const std::filesystem::path& downloads) {
    std::error_code ignored;
    std::filesystem::remove_all(unfinished, ignored);
    base::remove_abandoned_temporary_files(downloads, ".json");
}

std::filesystem::path move_download_into(const std::filesystem::path& written, const std::filesystem::path& folder,
                                         std::string_view suggested) {
    std::filesystem::path target;
    try {
        // The web view does not flush what it wrote: done here, before the file takes its name.
        if (::fsync(FileDescriptor(::open(written.c_str(), O_RDONLY | O_CLOEXEC)).get()) != 0) base::throw_last_os_error();
        target = reserve_download_file(folder, suggested);
        // rename fails with EXDEV when the target is on another file system; only then is the file
        // copied and the original unlinked.
        if (::rename(written.c_str(), target.c_str()) != 0) {
            if (errno != EXDEV) base::throw_last_os_error();
            copy_over(written, target);
            ::unlink(written.c_str());
        }
        return target;
    } catch (...) {
        ::unlink(written.c_str());
        // The reserved target is removed too, so a failure leaves no empty or partial file under
        // the download's name.
        if (!target.empty()) ::unlink(target.c_str());
        throw;
    }
}

}  // namespace quartela::shell

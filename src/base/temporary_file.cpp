#include "base/temporary_file.hpp"

#include "base/hex.hpp"
#include "base/os_error.hpp"
#include "base/system_random.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quartela::base {

namespace {

constexpr std::size_t kRandomDigits = 12;
constexpr std::string_view kSuffix = ".tmp";

int lock_waiting(int fd) {
    int status;
    while ((status = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
    return status;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(text.substr(text.size() - ending.size()), ending,
                              [&](char a, char b) { return lower(a) == lower(b); });
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target) {
    const std::filesystem::path folder = target.parent_path();
    for (;;) {
        path_ = folder / ("." + target.filename().string() + "." + random_hex(kRandomDigits / 2) + std::string(kSuffix));
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            if (errno == EEXIST) continue;
            throw_last_os_error();
        }
        struct stat created {};
        if (lock_waiting(fd_) != 0 || ::fstat(fd_, &created) != 0) {
            int error = errno;
            ::close(fd_);
            ::unlink(path_.c_str());
            throw OsError(error);
        }
        // Between the creation and the lock, a clean-up may have found the file unlocked and
        // removed it: then it starts again under another name.
        if (created.st_nlink > 0) return;
        ::close(fd_);
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void TemporaryFile::rename_over_target() {
    auto fail = [&](int error) {
        ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
        throw OsError(error);
    };
    if (::fsync(fd_) != 0) fail(errno);
    if (::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
    // The lock is held until the temporary name is gone.
    ::close(fd_);
    fd_ = -1;
    // Make the rename itself durable; the content is already safe, so a failure here is moot.
    const std::filesystem::path folder = target_.parent_path();
    int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
}

bool is_temporary_file_name(std::string_view name, std::string_view target_ending) {
    if (name.size() < 1 + 1 + kRandomDigits + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(name.size() - kSuffix.size() - kRandomDigits, kRandomDigits);
    if (!std::ranges::all_of(digits, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
        return false;
    }
    const std::string_view target = name.substr(1, name.size() - 1 - kSuffix.size() - kRandomDigits - 1);
    return name[1 + target.size()] == '.' && target.size() > target_ending.size() &&
           ends_with_ignoring_case(target, target_ending);
}

void remove_abandoned_temporary_files(const std::filesystem::path& folder, std::string_view target_ending) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!is_temporary_file_name(name, target_ending)) continue;
        // Not following a link, and not waiting on a FIFO of that name.
        int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // The writer renames its file away while it still holds the lock: once the lock is
        // taken, the name is checked to be still this file's.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
            ::unlinkat(dir_fd, name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace quartela::base

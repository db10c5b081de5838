/*
 * Replaces a file on disk by writing a sibling temporary, syncing it, renaming it over the target
 * and syncing the folder. Failures carry the OS error number in FileError, whose text is
 * "<strerror> (os error N)". A failed write or rename removes the temporary before the error
 * propagates.
 */
#include "host/sync/file_replace.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quartela::sync {

namespace {

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
           ")";
}

// Closes the descriptor on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error of close().
    int close() { int result = ::close(fd_); fd_ = -1; return result; }

private:
    int fd_;
};

// "data/x.json" gives "data/x", and "data/x.txt" gives "data/x.txt.part".
std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    if (temporary.extension() == ".json") temporary.replace_extension();
    else temporary += ".part";
    return temporary;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // Each write asks for at most 1 GiB. A short write just advances the view, and EINTR
        // retries the same chunk.
        ssize_t written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 30));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_and_flush(const std::filesystem::path& path, std::string_view bytes) {
    // O_TRUNC overwrites a temporary left behind by an earlier failed run.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) throw FileError(errno);
    write_all(file.get(), bytes);
    // The content is synced before the rename, so the target never names a file whose data has not
    // reached the disk.
    if (::fsync(file.get()) != 0) throw FileError(errno);
    if (file.close() != 0) throw FileError(errno);
}

// Makes the rename itself durable; a folder that cannot be opened or synced is not an error
// of the write, which has already taken place.
void flush_folder(const std::filesystem::path& folder) {
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

}  // namespace

FileError::FileError(int error_number)
    : std::runtime_error(os_error_text(error_number)), error_number_(error_number) {}

void write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path temporary = temporary_path_for(target);
    try {
        write_and_flush(temporary, bytes);
    } catch (const FileError& error) {
        // On ENOENT nothing is unlinked. Any other failure removes the partly written temporary
        // before rethrowing.
        if (error.error_number() != ENOENT) ::unlink(temporary.c_str());
        throw;
    }
    // rename replaces the target in one step: readers see either the old or the new content. When
    // it fails, the temporary is removed and errno is kept from before the unlink.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        throw FileError(error_number);
    }
    flush_folder(target.parent_path());
}

}  // namespace quartela::sync

// An open file descriptor, closed when it goes out of scope.
#pragma once

#include "base/os_error.hpp"

#include <unistd.h>

#include <utility>

namespace quartela::base {

class FileDescriptor {
public:
    // Takes `fd` as returned by open(2); throws the last OS error when it is negative.
    explicit FileDescriptor(int fd) : fd_(fd) {
        if (fd_ < 0) throw_last_os_error();
    }
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failed close is reported.
    void close() {
        int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) throw_last_os_error();
    }

private:
    int fd_;
};

}  // namespace quartela::base

/*
 * Keeps one running copy per folder. The first copy takes an exclusive flock on a lock file in the
 * folder and listens on a Unix socket beside it. A later copy that cannot lock connects to that
 * socket, sends its startup id as one printable line and waits for a single newline back. The
 * holder reads requests with accept_present_request and answers with acknowledge.
 * claim_or_hand_over alternates claiming and asking until one succeeds or the timeout passes.
 */
#include "shell/single_instance.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

namespace quartela::shell {

namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.socket";
constexpr size_t kMaxRequest = 512;
constexpr auto kRequestWait = std::chrono::milliseconds(500);
// Between two tries of a later copy to claim the folder or reach its holder.
constexpr auto kRetry = std::chrono::milliseconds(25);

// Resetting to -1 means a second call, such as release() after close_request_socket(), closes
// nothing.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// errno is read at the time of the call, so this must be built before any other call can change
// it; take() does so before closing descriptors.
std::system_error os_failure(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// The socket's address through the folder's descriptor, so that a long folder path still fits
// in a Unix socket address.
sockaddr_un socket_address(int folder_fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A descriptor number keeps the address short whatever the folder's length; this relies on the
    // /proc/self/fd links.
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder_fd, kSocketName);
    return address;
}

int open_folder(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Makes the request socket; -1 (with a line on the error stream) when it cannot be made.
int listen_for_requests(int folder_fd) {
    // Only the lock holder gets here, so a socket file left by a copy that crashed is stale.
    ::unlinkat(folder_fd, kSocketName, 0);
    // The socket is non-blocking so that accepting when nobody is connecting returns at once.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address = socket_address(folder_fd);
    // The mode is narrowed to 0600 right after bind. A failure at any step closes the socket and
    // returns -1, and the claim still stands without a request socket.
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::fchmodat(folder_fd, kSocketName, 0600, 0) == 0 && ::listen(fd, 8) == 0;
    if (!ok) {
        std::cerr << "later copies cannot reach this one: " << base::os_error_text(errno) << std::endl;
        close_fd(fd);
    }
    return fd;
}

bool is_printable_ascii(std::string_view text) {
    for (char c : text) {
        // Control bytes and every byte from 0x7f up are refused, whether char is signed or not. An
        // empty text passes.
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// Waits until `fd` is readable or the deadline passes.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        // The time left is recomputed on each pass, so an interrupted poll does not restart the
        // full wait. Under a millisecond left still polls once with a zero timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL makes a send to a peer that has already closed return an error instead of
        // raising SIGPIPE. A send of zero bytes also counts as failure.
        ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// Connects to the request socket; -1 when nothing listens on it.
int connect_to_holder(int folder_fd) {
    sockaddr_un address = socket_address(folder_fd);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A stale socket file with no listener makes connect fail, so the caller reports that no copy
    // answered.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close_fd(fd);
    return fd;
}

}  // namespace

std::optional<InstanceClaim> InstanceClaim::take(const std::filesystem::path& folder) {
    // create_directories may throw filesystem_error and the other failures throw system_error. A
    // lock held by another copy is the only case that returns nothing.
    std::filesystem::create_directories(folder);
    int folder_fd = open_folder(folder);
    if (folder_fd < 0) throw os_failure("cannot open " + folder.string());
    int lock_fd = ::openat(folder_fd, kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) {
        auto failure = os_failure("cannot open the lock file in " + folder.string());
        close_fd(folder_fd);
        throw failure;
    }
    int locked;
    do {
        locked = ::flock(lock_fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is saved because close may overwrite it, and it is restored so that os_failure
        // reports the flock error.
        int error = errno;
        close_fd(lock_fd);
        close_fd(folder_fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        errno = error;
        throw os_failure("cannot lock the lock file in " + folder.string());
    }
    // The folder descriptor is needed only to bind through its /proc path, so it is closed once
    // the socket exists.
    InstanceClaim claim(lock_fd, listen_for_requests(folder_fd));
    close_fd(folder_fd);
    return claim;
}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)), socket_fd_(std::exchange(other.socket_fd_, -1)) {}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
    if (this != &other) {
        release();
        lock_fd_ = std::exchange(other.lock_fd_, -1);
        socket_fd_ = std::exchange(other.socket_fd_, -1);
    }
    return *this;
}

InstanceClaim::~InstanceClaim() { release(); }

// Stops taking requests while keeping the lock. Later copies can then neither reach this one nor
// claim the folder.
void InstanceClaim::close_request_socket() { close_fd(socket_fd_); }

// The socket file stays: the next holder replaces it, and removing it here could remove the
// socket of a copy that took the lock in the meantime.
void InstanceClaim::release() {
    close_fd(socket_fd_);
    close_fd(lock_fd_);
}

PresentRequest::PresentRequest(PresentRequest&& other) noexcept
    : connection_(std::exchange(other.connection_, -1)), startup_id_(std::move(other.startup_id_)) {}

PresentRequest& PresentRequest::operator=(PresentRequest&& other) noexcept {
    if (this != &other) {
        close_fd(connection_);
        connection_ = std::exchange(other.connection_, -1);
        startup_id_ = std::move(other.startup_id_);
    }
    return *this;
}

PresentRequest::~PresentRequest() { close_fd(connection_); }

void PresentRequest::acknowledge() {
    // This newline is the reply ask_running_copy_to_present waits for. A request dropped without
    // acknowledge closes with no byte sent, which the asker reads as unanswered.
    if (connection_ >= 0) send_all(connection_, "\n");
    close_fd(connection_);
}

std::optional<PresentRequest> accept_present_request(int request_socket) {
    int connection = ::accept4(request_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return std::nullopt;
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    // SO_PEERCRED gives the connecting process's credentials, and a connection from another user
    // is closed unanswered.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 || peer.uid != ::geteuid()) {
        ::close(connection);
        return std::nullopt;
    }
    std::string request;
    auto deadline = std::chrono::steady_clock::now() + kRequestWait;
    // Reads until a newline arrives, more than 512 bytes have come, the peer closes, or 500 ms
    // pass. A single read can add up to 513 bytes.
    while (request.find('\n') == std::string::npos && request.size() <= kMaxRequest) {
        if (!wait_readable(connection, deadline)) break;
        char buffer[kMaxRequest + 1];
        ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        request.append(buffer, static_cast<size_t>(count));
    }
    auto end = request.find('\n');
    // Only one line ending exactly at the last byte is accepted. "abc\n" gives the startup id
    // "abc" and "\n" gives an empty one, while "abc\nx" or text with no newline is refused.
    if (end == std::string::npos || end != request.size() - 1 || !is_printable_ascii(request.substr(0, end))) {
        ::close(connection);
        return std::nullopt;
    }
    request.resize(end);
    return PresentRequest(connection, std::move(request));
}

bool ask_running_copy_to_present(const std::filesystem::path& folder, std::string_view startup_id,
                                 std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int folder_fd = open_folder(folder);
    if (folder_fd < 0) return false;
    int fd = connect_to_holder(folder_fd);
    close_fd(folder_fd);
    if (fd < 0) return false;
    // An unusable startup id is replaced by an empty one rather than dropping the request, so the
    // holder is still asked to present itself.
    std::string request(is_printable_ascii(startup_id) && startup_id.size() < kMaxRequest ? startup_id : "");
    request += '\n';
    bool answered = false;
    // The deadline bounds only the wait for the reply; connect and send are not timed.
    if (send_all(fd, request) && wait_readable(fd, deadline)) {
        char reply = 0;
        answered = ::read(fd, &reply, 1) == 1 && reply == '\n';
    }
    ::close(fd);
    return answered;
}

FolderStart claim_or_hand_over(const std::filesystem::path& folder, std::string_view startup_id,
                               std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + timeout;
    while (true) {
        if (auto claim = InstanceClaim::take(folder)) return {FolderStart::Outcome::claimed, std::move(claim)};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A budget clamped to zero still sends the request but leaves at most one immediate check
        // for a reply.
        if (ask_running_copy_to_present(folder, startup_id, std::max(left, std::chrono::milliseconds(0)))) {
            return {FolderStart::Outcome::handed_over, std::nullopt};
        }
        // Gives up when another 25 ms pause would pass the deadline, rather than sleeping beyond
        // it.
        if (Clock::now() + kRetry > deadline) return {FolderStart::Outcome::timed_out, std::nullopt};
        std::this_thread::sleep_for(kRetry);
    }
}

std::string startup_id_from_environment() {
    // DESKTOP_STARTUP_ID is tried before XDG_ACTIVATION_TOKEN, and a variable set to an empty
    // value counts as unset.
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

}  // namespace quartela::shell

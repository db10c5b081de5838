// One running copy of the program per per-user data folder, without a session bus. The first
// copy holds an exclusive lock on a file in that folder for its whole life and listens on a
// Unix socket beside it; a later copy finds the lock taken, asks the first over the socket to
// present its window, and ends. Both files are named after nothing but the folder, itself
// named after the application identifier, so copies with other data folders run side by side.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quartela::shell {

class InstanceClaim {
public:
    // Creates the folder if needed and takes its lock for this process. Returns nothing when
    // another process holds it. Throws std::system_error when the folder or the lock file
    // cannot be made. A copy that cannot make its socket still holds the claim (it then only
    // cannot be asked to present its window).
    static std::optional<InstanceClaim> take(const std::filesystem::path& folder);

    InstanceClaim(InstanceClaim&& other) noexcept;
    InstanceClaim& operator=(InstanceClaim&& other) noexcept;
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;
    ~InstanceClaim();

    // The non-blocking listening socket for requests of later copies, or -1.
    int request_socket() const { return socket_fd_; }

    // Stops taking requests of later copies (the request socket is closed and -1 from then on);
    // the folder stays claimed until the claim is released.
    void close_request_socket();

private:
    InstanceClaim(int lock_fd, int socket_fd) : lock_fd_(lock_fd), socket_fd_(socket_fd) {}
    void release();

    int lock_fd_ = -1;
    int socket_fd_ = -1;
};

// A later copy's request, accepted on the request socket: present the window, with the
// launcher's startup notification id (empty when it gave none).
class PresentRequest {
public:
    explicit PresentRequest(int connection, std::string startup_id)
        : connection_(connection), startup_id_(std::move(startup_id)) {}
    PresentRequest(PresentRequest&& other) noexcept;
    PresentRequest(const PresentRequest&) = delete;
    PresentRequest& operator=(const PresentRequest&) = delete;
    PresentRequest& operator=(PresentRequest&& other) noexcept;
    ~PresentRequest();

    const std::string& startup_id() const { return startup_id_; }
    // Tells the asking copy that its request was served.
    void acknowledge();

private:
    int connection_;
    std::string startup_id_;
};

// Accepts one pending connection and reads its request (waiting at most a short while for it
// to arrive). Returns nothing when no connection is pending, when the peer runs as another
// user, or when its request is malformed.
std::optional<PresentRequest> accept_present_request(int request_socket);

// The later copy's side: asks the copy that holds `folder` to present its window and waits
// for its answer. Returns true once the request was served; false at once when nothing listens
// (no copy, a copy still making its socket or one that is closing), and false when the copy
// closed the request unanswered or no answer came within `timeout`.
bool ask_running_copy_to_present(const std::filesystem::path& folder, std::string_view startup_id,
                                 std::chrono::milliseconds timeout);

// What a start on a data folder came to: this copy took the folder's claim, the copy that holds
// the folder presented its window, or neither happened within the limit.
struct FolderStart {
    enum class Outcome { claimed, handed_over, timed_out };
    Outcome outcome;
    std::optional<InstanceClaim> claim;  // when claimed
};

// Takes the claim of `folder`, or asks the copy that holds it to present its window, trying both
// again until one succeeds or `timeout` passes: a copy that is closing answers no more, and its
// claim is taken once it has ended. Throws std::system_error as InstanceClaim::take does.
FolderStart claim_or_hand_over(const std::filesystem::path& folder, std::string_view startup_id,
                               std::chrono::milliseconds timeout);

// The launcher's startup notification id from the environment (X11 or Wayland), or "".
std::string startup_id_from_environment();

}  // namespace quartela::shell

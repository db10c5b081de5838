/*
 * Checks that a data folder can be claimed by only one copy at a time, in this process and in
 * others, and that a later copy can ask the holder to present itself through a socket in that
 * folder. The request carries a startup id, and any id that is not printable ASCII reaches the
 * holder empty. claim_or_hand_over is checked to hand over, take the claim or time out depending
 * on what the holder does. Each test gets a fresh temporary root, and folder_ inside it does not
 * exist until take() creates it. serve_one answers one request from a thread, send_raw writes
 * arbitrary bytes to the socket, and Holder keeps a claim in a forked child driven by two pipes.
 */
#include "shell/single_instance.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quartela::shell::accept_present_request;
using quartela::shell::ask_running_copy_to_present;
using quartela::shell::claim_or_hand_over;
using quartela::shell::FolderStart;
using quartela::shell::InstanceClaim;

namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quartela-instance-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern names the created
        // directory afterwards. A null result aborts SetUp before root_ is set.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        folder_ = root_ / "fr.ombrix.quartela";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Serves one request on the holder's socket from another thread; the startup id it read.
    static std::thread serve_one(const InstanceClaim& claim, std::optional<std::string>& served) {
        // The descriptor is copied before the thread starts, so the lambda never touches claim.
        // served is captured by reference, so the caller must join before reading it.
        int request_socket = claim.request_socket();
        return std::thread([request_socket, &served] {
            pollfd entry{request_socket, POLLIN, 0};
            // If nothing connects within 60 s, or poll fails, the thread ends with served still
            // empty. The test's comparison then shows nullopt instead of hanging.
            if (::poll(&entry, 1, 60'000) != 1) return;
            auto request = accept_present_request(request_socket);
            if (!request) return;
            // The id is stored before the acknowledgement goes back, so by the time the asker
            // returns and the thread is joined, served holds it.
            served = request->startup_id();
            request->acknowledge();
        });
    }

    // A raw connection to the holder's socket that sends `bytes` and closes its side.
    void send_raw(const std::string& bytes) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (folder_ / "instance.socket").string();
        // Strict less-than leaves at least one zeroed byte in the zero-initialised sun_path.
        // copy() writes no terminator, so that byte ends the path.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of a
        // SIGPIPE that would kill the test process.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    fs::path root_;
    fs::path folder_;
};

// A running copy in a child process: it takes the folder's claim, then does `hold` with the
// claim and the read end of a pipe that reaches its end once release() is called, and ends.
class Holder {
public:
    using Hold = std::function<void(InstanceClaim&, int release)>;

    // The child writes one byte on ready once it holds the claim, and the parent blocks on that
    // byte, so the constructor returns only after the claim is held or has failed. The parent
    // keeps only the write end of release, and closing it gives the child end-of-file.
    Holder(const fs::path& folder, const Hold& hold) {
        int ready[2];
        int release[2];
        // If either pipe fails, no child is forked: pid_ stays -1 and claimed() is false.
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            auto claim = InstanceClaim::take(folder);
            // _exit skips destructors and atexit handlers of the forked copy of the test process.
            // Exit 1 closes ready without a byte, so the parent's read returns 0.
            if (!claim || ::write(ready[1], "x", 1) != 1) ::_exit(1);
            hold(*claim, release[0]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        // The parent has already closed its copy of ready's write end, so a child that dies
        // without writing gives end-of-file instead of a read that never returns.
        claimed_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    // Copies are deleted because a copy would close release_ and wait for pid_ a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // A child still blocked in until_released is released first, so destruction never waits
    // forever.
    ~Holder() { ended(); }

    bool claimed() const { return claimed_; }
    void release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
    }
    // Releases the holder and waits for its end: true when it ended of itself with status 0.
    bool ended() {
        release();
        // pid_ is -1 once waited or when fork failed, so a second call, such as the one from the
        // destructor, returns false without waiting.
        if (pid_ <= 0) return false;
        int status = 0;
        bool waited = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        // Exit codes 1, 2 and 3 from the child all read as false here.
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // What a holder does while it holds the folder.
    static void until_released(int release) {
        char byte;
        // read returns 0 only once every write end of release is closed, and the parent closes its
        // end in release().
        while (::read(release, &byte, 1) > 0) {
        }
    }
    static bool request_pending(const InstanceClaim& claim) {
        pollfd entry{claim.request_socket(), POLLIN, 0};
        // This only checks that a connection is waiting, without accepting it, so a hold can leave
        // it unanswered.
        return ::poll(&entry, 1, 60'000) == 1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool claimed_ = false;
};

TEST_F(SingleInstance, OneClaimPerDataFolderUntilReleased) {
    auto first = InstanceClaim::take(folder_);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_GE(first->request_socket(), 0);

    // A second take on the same folder fails while first lives. A different folder is independent,
    // and reset() frees the folder again.
    EXPECT_FALSE(InstanceClaim::take(folder_).has_value());
    // Another data folder is another program's data.
    EXPECT_TRUE(InstanceClaim::take(root_ / "other").has_value());

    first.reset();
    EXPECT_TRUE(InstanceClaim::take(folder_).has_value());
}

TEST_F(SingleInstance, TheLockIsHeldAgainstOtherProcesses) {
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits the parent's descriptors, yet its take must fail. Exit status 0 reports
    // that, and _exit keeps the child out of the test framework's teardown.
    if (child == 0) ::_exit(InstanceClaim::take(folder_).has_value() ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second process took the claim";
}

TEST_F(SingleInstance, ALaterCopyAsksTheHolderToPresentWithItsStartupId) {
    struct Case {
        std::string sent;
        std::string served;
    };
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    // Each case uses the same claim with a fresh serving thread. The ask succeeds in every case:
    // an id with a line break or control byte is emptied, not refused.
    for (const Case& c : {
             Case{"", ""},
             Case{"launcher/quartela/4242-0-host_TIME123456", "launcher/quartela/4242-0-host_TIME123456"},
             // Anything but printable ASCII is not passed on.
             Case{"id\nwith a line break", ""},
             Case{"id\x01", ""},
         }) {
        std::optional<std::string> served;
        std::thread holder = serve_one(*claim, served);
        EXPECT_TRUE(ask_running_copy_to_present(folder_, c.sent, 60s)) << c.sent;
        holder.join();
        EXPECT_EQ(served, c.served) << c.sent;
    }
}

TEST_F(SingleInstance, TheSocketLeftByACrashedCopyIsReplaced) {
    fs::create_directories(folder_);
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (folder_ / "instance.socket").string();
        // The file is bound and then closed with nothing listening. This leaves a socket file that
        // no copy serves, and take() must still succeed and serve over it.
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    ASSERT_GE(claim->request_socket(), 0);
    std::optional<std::string> served;
    std::thread holder = serve_one(*claim, served);
    EXPECT_TRUE(ask_running_copy_to_present(folder_, "", 60s));
    holder.join();
    EXPECT_EQ(served, "");
}

TEST_F(SingleInstance, AskingGivesUpWhenNoCopyAnswers) {
    // No copy ever ran here.
    EXPECT_FALSE(ask_running_copy_to_present(folder_, "", 200ms));
    fs::create_directories(folder_);
    EXPECT_FALSE(ask_running_copy_to_present(folder_, "", 200ms));
    // A holder that never serves its socket.
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    EXPECT_FALSE(ask_running_copy_to_present(folder_, "", 300ms));
}

TEST_F(SingleInstance, MalformedRequestsAreDroppedAndTheSocketStillServes) {
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    for (const std::string& bytes : {
             // Each case is: no bytes, no line end, two lines, a DEL byte, or a 600-character id.
             // poll makes sure the connection is waiting before accept_present_request looks at
             // it.
             std::string(),
             std::string("no line end"),
             std::string("two\nlines\n"),
             std::string("\x7f\n"),
             std::string(600, 'a') + "\n",
         }) {
        send_raw(bytes);
        pollfd entry{claim->request_socket(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 60'000), 1);
        EXPECT_FALSE(accept_present_request(claim->request_socket()).has_value()) << bytes;
    }
    // After all the drops, a well-formed request on the same socket is still served.
    std::optional<std::string> served;
    std::thread holder = serve_one(*claim, served);
    EXPECT_TRUE(ask_running_copy_to_present(folder_, "ok", 60s));
    holder.join();
    EXPECT_EQ(served, "ok");
}

TEST_F(SingleInstance, AnotherUserCannotReachTheSocket) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    // Others get search permission on root_ and folder_, so the socket's path can be reached. The
    // refusal must therefore come from the socket itself.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid comes before setuid because, once the user id is dropped, the group can no longer
        // be changed. Exit 2 marks a failed switch, which the status check reports.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(ask_running_copy_to_present(folder_, "", 200ms) ? 1 : 0);
    }
    // Served only if the request got through.
    pollfd entry{claim->request_socket(), POLLIN, 0};
    // A request that got through is accepted and acknowledged, so a child that reached the holder
    // exits 1 instead of waiting out its timeout.
    bool pending = ::poll(&entry, 1, 1000) == 1;
    std::optional<quartela::shell::PresentRequest> request;
    if (pending) request = accept_present_request(claim->request_socket());
    if (request) request->acknowledge();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(request.has_value());
}

TEST_F(SingleInstance, ALaterStartIsHandedOverOrTakesTheClaimOnceTheHolderHasEnded) {
    using Outcome = FolderStart::Outcome;
    struct Case {
        const char* holder;
        Holder::Hold hold;  // none: no copy runs
        Outcome outcome;
        std::chrono::milliseconds timeout;
    };
    const std::vector<Case> cases = {
        {"none", nullptr, Outcome::claimed, 60s},
        {"presents its window",
         [](InstanceClaim& claim, int release) {
             if (!Holder::request_pending(claim)) ::_exit(2);
             auto request = accept_present_request(claim.request_socket());
             if (!request) ::_exit(3);
             request->acknowledge();
             Holder::until_released(release);
         },
         Outcome::handed_over, 60s},
        {"is closing, and ends a while later",
         [](InstanceClaim& claim, int) {
             claim.close_request_socket();
             std::this_thread::sleep_for(300ms);
         },
         Outcome::claimed, 60s},
        // The later copy's request was waiting to be accepted as the holder began closing.
        {"closes with a request unanswered, and ends",
         [](InstanceClaim& claim, int) {
             if (!Holder::request_pending(claim)) ::_exit(2);
             claim.close_request_socket();
             std::this_thread::sleep_for(100ms);
         },
         Outcome::claimed, 60s},
        {"is closing, and does not end within the limit",
         [](InstanceClaim& claim, int release) {
             claim.close_request_socket();
             Holder::until_released(release);
         },
         Outcome::timed_out, 300ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        // optional lets the non-copyable Holder be built in place only when the case has a hold,
        // and drops it at the end of each iteration.
        std::optional<Holder> holder;
        if (c.hold) {
            holder.emplace(folder_, c.hold);
            ASSERT_TRUE(holder->claimed());
        }
        FolderStart start = claim_or_hand_over(folder_, "", c.timeout);
        EXPECT_EQ(start.outcome, c.outcome);
        EXPECT_EQ(start.claim.has_value(), c.outcome == Outcome::claimed);
        if (start.claim) {
            EXPECT_GE(start.claim->request_socket(), 0);
            // The claim returned by start is alive, so a fresh take on the same folder fails.
            EXPECT_FALSE(InstanceClaim::take(folder_).has_value());
        }
        if (holder) {
            // ended() releases the holder first, so a hold in until_released can finish. It is
            // true only if the hold returned without _exit(2) or _exit(3).
            EXPECT_TRUE(holder->ended());
        }
    }
}

TEST_F(SingleInstance, AClaimWhoseRequestSocketIsClosedKeepsTheFolder) {
    auto claim = InstanceClaim::take(folder_);
    ASSERT_TRUE(claim.has_value());
    claim->close_request_socket();
    // Closing only the request socket marks it -1 and refuses asks, but the folder stays claimed
    // until the claim object is destroyed.
    EXPECT_EQ(claim->request_socket(), -1);
    EXPECT_FALSE(ask_running_copy_to_present(folder_, "", 60s));
    EXPECT_FALSE(InstanceClaim::take(folder_).has_value());
    claim.reset();
    EXPECT_TRUE(InstanceClaim::take(folder_).has_value());
}

}  // namespace

// What a peer on the network can do to the sync server: hold many connections, send no
// request, guess the pairing code, or outlive the program in a process it starts.
#include "host/support/sync_test_server.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quartela::host::sync;
using namespace quartela::host::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a bootstrap GET request with the code pasted into the query as is, with no
// percent-encoding; callers either send the returned text or hand it to a connection's exchange.
std::string bootstrap(std::string_view code) {
    return http_request("GET", "/api/bootstrap?code=" + std::string(code));
}

// Polls the predicate every 10 ms for up to 60 seconds, then tries once more after the deadline,
// so a condition that turns true at the very end still counts; the long deadline only costs time
// when the test is failing.
template <class Predicate>
bool eventually(Predicate predicate) {
    for (auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
        if (predicate()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return predicate();
}

TEST(SyncPeerLimits, EachWrongCodeWaitsTheDelayWhileARightCodeAnswersAtOnce) {
    TestSyncServer server;  // the program's delay
    constexpr int kGuesses = 50;
    // Each future yields the status of one guess and the time it took, from that guess's own start
    // to its reply.
    std::vector<std::future<std::pair<unsigned, Clock::duration>>> guesses;
    for (int i = 0; i < kGuesses; ++i) {
        // Captures i by value because each task outlives its loop turn; the server is captured by
        // reference, which holds because every future is waited on below before the test returns.
        guesses.push_back(std::async(std::launch::async, [&, i] {
            TestConnection connection(server.port());
            auto start = Clock::now();
            // Both routes, and a code that differs only in case.
            std::string request = i % 2 == 0 ? bootstrap(i == 0 ? "ab12cd34" : "GUESS" + std::to_string(i))
                                             : upload_request(envelope_json("GUESS" + std::to_string(i), "d", "t", "{}"));
            HttpResponse response = connection.exchange(request);
            EXPECT_EQ(response.body, "Code de jumelage invalide");
            return std::make_pair(response.status, Clock::now() - start);
        }));
    }
    std::this_thread::sleep_for(100ms);  // the guesses are now waiting out their delay
    // The right code is sent while up to 50 wrong guesses are still held, so a reply under
    // WRONG_CODE_DELAY shows the delay holds back each wrong request, not the whole server.
    TestConnection right(server.port());
    auto start = Clock::now();
    HttpResponse accepted = right.exchange(bootstrap(kTestCode));
    const auto right_took = Clock::now() - start;
    EXPECT_EQ(accepted.status, 200u);
    EXPECT_LT(right_took, WRONG_CODE_DELAY);

    // Every guess, on either route, must come back 401 and no sooner than the delay, counted from
    // its own start.
    for (auto& guess : guesses) {
        auto [status, took] = guess.get();
        EXPECT_EQ(status, 401u);
        EXPECT_GE(took, WRONG_CODE_DELAY);
    }
    // Neither the held guesses nor the accepted bootstrap replaced the pairing code.
    EXPECT_EQ(server.snapshot().code, kTestCode);
}

// With a cap of 4 and four idle connections, the fifth is served and the oldest idle one, idle[0],
// is closed; idle[1] became younger by being served, so it is not the one chosen.
TEST(SyncPeerLimits, AtTheCapANewConnectionClosesTheOldestIdleOne) {
    SyncServerOptions options;
    options.max_connections = 4;
    options.head_timeout = 60s;  // only the cap closes connections here
    TestSyncServer server(options);

    std::vector<std::unique_ptr<TestConnection>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<TestConnection>(server.port()));
        // Each connection is counted before the next one opens, so the order of the vector is the
        // accept order, and idle[0] is the oldest.
        ASSERT_TRUE(eventually([&] { return server.server().open_connections() == idle.size(); }));
    }
    // One of them has been served and waits for its next request: idle too, but younger.
    EXPECT_EQ(idle[1]->exchange(http_request("GET", "/health")).status, 200u);

    TestConnection newcomer(server.port());
    EXPECT_EQ(newcomer.exchange(http_request("GET", "/health")).status, 200u);
    EXPECT_TRUE(idle[0]->closed_by_server());
    // The count returns to the cap: four, minus the closed one, plus the newcomer.
    EXPECT_TRUE(eventually([&] { return server.server().open_connections() == 4; }));
    // The served one is still open: its next request is answered.
    EXPECT_EQ(idle[1]->exchange(http_request("GET", "/health")).status, 200u);
}

// With all three slots serving guesses held for 3 s, no connection is idle and none can be
// evicted, so the newcomer itself is closed; the 2 s bound shows it is not kept waiting for a
// slot.
TEST(SyncPeerLimits, AtTheCapWithEveryConnectionServingANewOneIsClosedAtOnce) {
    SyncServerOptions options;
    options.max_connections = 3;
    options.wrong_code_delay = 3s;  // keeps the guesses serving while the newcomer knocks
    TestSyncServer server(options);

    std::vector<std::unique_ptr<TestConnection>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<TestConnection>(server.port()));
        busy.back()->send(bootstrap("WRONG"));
    }
    ASSERT_TRUE(eventually([&] { return server.server().open_connections() == 3; }));
    std::this_thread::sleep_for(100ms);  // their heads have been read

    TestConnection newcomer(server.port());
    auto start = Clock::now();
    EXPECT_TRUE(newcomer.closed_by_server());
    EXPECT_LT(Clock::now() - start, 2s);
    // The busy connections were not disturbed: each still gets its 401 once its delay ends.
    for (auto& connection : busy) EXPECT_EQ(connection->receive().status, 401u);
}

TEST(SyncPeerLimits, AConnectionWithoutACompleteHeadIsClosedAfterTheHeadTimeout) {
    SyncServerOptions options;
    options.head_timeout = 300ms;
    TestSyncServer server(options);

    TestConnection silent(server.port());
    TestConnection partial(server.port());
    partial.send("GET /health HTTP/1.1\r\nhost: 127.0.0.1\r\n");
    TestConnection served(server.port());
    EXPECT_EQ(served.exchange(http_request("GET", "/health")).status, 200u);

    // The served connection falls under the same timeout while it waits for its next head; 3 s is
    // a loose bound over the 300 ms setting.
    for (TestConnection* connection : {&silent, &partial, &served}) {
        auto start = Clock::now();
        EXPECT_TRUE(connection->closed_by_server());
        EXPECT_LT(Clock::now() - start, 3s);
    }
    EXPECT_TRUE(eventually([&] { return server.server().open_connections() == 0; }));
}

// The inodes of the TCP sockets whose local port is `port`, from /proc/net/tcp.
std::set<std::string> socket_inodes_on_port(std::uint16_t port) {
    // The first line of the table is a header row and is skipped.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    std::set<std::string> inodes;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // The local address has the form hex address, colon, hex port, so the part after the colon
        // is parsed base 16; the listener and the accepted sockets have the server port locally,
        // while client ends have other local ports.
        if (std::stoul(local.substr(local.find(':') + 1), nullptr, 16) == port) inodes.insert(inode);
    }
    return inodes;
}

TEST(SyncPeerLimits, TheListenerAndEveryAcceptedSocketAreCloseOnExec) {
    TestSyncServer server;
    TestConnection first(server.port());
    TestConnection second(server.port());
    EXPECT_EQ(second.exchange(http_request("GET", "/health")).status, 200u);
    ASSERT_TRUE(eventually([&] { return server.server().open_connections() == 2; }));

    // The test's own client sockets are in this process too, but their local ports differ, so they
    // are not in this set.
    const auto inodes = socket_inodes_on_port(server.port());
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || !target.starts_with("socket:[")) continue;
        // A socket link reads "socket:[inode]": substr(8, size − 9) drops the 8-byte prefix and
        // the closing bracket, e.g. "socket:[12345]" (14 bytes) gives substr(8, 5) = "12345".
        if (!inodes.contains(target.substr(8, target.size() - 9))) continue;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
        ++seen;
    }
    // Any other count means a socket on the port was missed or an extra one exists.
    EXPECT_EQ(seen, 3);  // the listener and the two accepted connections
}

}  // namespace

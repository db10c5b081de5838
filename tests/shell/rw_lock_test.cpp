#include "shell/rw_lock.hpp"
#include "shell/managed_state.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using quartela::shell::ManagedState;
using quartela::shell::RwLock;

namespace {

// Records the order in which queued waiters are granted the lock.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> order;
    void add(std::string entry) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(entry));
    }
};

}  // namespace

TEST(RwLock, ReadersShareTheLock) {
    RwLock<int> lock(7);
    auto first = lock.read();
    auto second = std::async(std::launch::async, [&] { return *lock.read(); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(second.get(), 7);
}

TEST(RwLock, ReaderArrivingWhileWriterWaitsQueuesBehindIt) {
    boost::asio::io_context io;
    RwLock<std::string> lock("start");
    Recorder recorder;

    auto held = lock.read();  // a reader holds the lock, so the writer below must wait
    lock.async_write([&](RwLock<std::string>::WriteGuard guard) {
        *guard = "written";
        recorder.add("writer");
    });
    // Arrives while the writer waits: must not overtake it, although the lock is only read-held.
    lock.async_read([&](RwLock<std::string>::ReadGuard guard) { recorder.add("reader saw " + *guard); });
    io.poll();
    EXPECT_TRUE(recorder.order.empty());

    held.reset();
    // Handlers with no associated executor run on the system executor's threads.
    for (int i = 0; i < 12'000 && recorder.order.size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(recorder.order.size(), 2u);
    EXPECT_EQ(recorder.order[0], "writer");
    EXPECT_EQ(recorder.order[1], "reader saw written");
}

TEST(RwLock, WritersAreServedInArrivalOrder) {
    RwLock<std::vector<int>> lock;
    auto gate = lock.write();
    std::vector<std::thread> writers;
    std::atomic<int> queued{0};
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            // Each thread queues only after the previous one has queued, fixing the arrival order.
            while (queued.load() != i) std::this_thread::yield();
            lock.async_write([&, i](RwLock<std::vector<int>>::WriteGuard guard) { guard->push_back(i); });
            queued.store(i + 1);
        });
    }
    for (auto& writer : writers) writer.join();
    gate.reset();
    for (int i = 0; i < 12'000; ++i) {
        if (lock.read()->size() == 8) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(*lock.read(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ManagedState, KeepsTheFirstValueOfEachType) {
    ManagedState state;
    EXPECT_EQ(state.get<int>(), nullptr);
    EXPECT_TRUE(state.manage(std::make_shared<int>(1)));
    EXPECT_FALSE(state.manage(std::make_shared<int>(2)));
    EXPECT_TRUE(state.manage(std::make_shared<std::string>("x")));
    EXPECT_EQ(*state.get<int>(), 1);
    EXPECT_EQ(*state.get<std::string>(), "x");
}

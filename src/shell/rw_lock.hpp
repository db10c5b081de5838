// A read-write lock around a value that serves waiters strictly in arrival order: a reader
// that arrives while a writer waits queues behind that writer, so writers never starve.
// Acquisition is asynchronous (an asio completion token: callback, use_awaitable, ...) or
// blocking (read() / write()) for code running on a plain thread.
#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quartela::shell {

template <class T>
class RwLock {
public:
    template <class... Args>
    explicit RwLock(Args&&... args) : value_(std::forward<Args>(args)...) {}
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    class ReadGuard {
    public:
        // Moving clears the source, so only the destination releases. A default or moved-from
        // guard holds nothing, and its operator bool is false.
        ReadGuard() = default;
        ReadGuard(ReadGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        ReadGuard& operator=(ReadGuard&& other) noexcept {
            if (this != &other) { reset(); lock_ = std::exchange(other.lock_, nullptr); }
            return *this;
        }
        ~ReadGuard() { reset(); }
        const T& operator*() const { return lock_->value_; }
        const T* operator->() const { return &lock_->value_; }
        explicit operator bool() const { return lock_ != nullptr; }
        // The pointer is cleared before release runs, so the destructor after an explicit reset
        // releases nothing a second time.
        void reset() { if (lock_) std::exchange(lock_, nullptr)->release(false); }

    private:
        friend class RwLock;
        explicit ReadGuard(RwLock* lock) : lock_(lock) {}
        RwLock* lock_ = nullptr;
    };

    class WriteGuard {
    public:
        WriteGuard() = default;
        WriteGuard(WriteGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        WriteGuard& operator=(WriteGuard&& other) noexcept {
            if (this != &other) { reset(); lock_ = std::exchange(other.lock_, nullptr); }
            return *this;
        }
        ~WriteGuard() { reset(); }
        T& operator*() const { return lock_->value_; }
        T* operator->() const { return &lock_->value_; }
        explicit operator bool() const { return lock_ != nullptr; }
        void reset() { if (lock_) std::exchange(lock_, nullptr)->release(true); }

    private:
        friend class RwLock;
        explicit WriteGuard(RwLock* lock) : lock_(lock) {}
        RwLock* lock_ = nullptr;
    };

    // Completion signature void(ReadGuard); the handler runs on its associated executor.
    template <class Token>
    auto async_read(Token&& token) {
        // async_initiate adapts any completion token. The initiation only queues the handler,
        // which later receives a guard for a lock already taken on its behalf.
        return boost::asio::async_initiate<Token, void(ReadGuard)>(
            [this](auto handler) { enqueue_handler<ReadGuard>(false, std::move(handler)); }, token);
    }

    // Completion signature void(WriteGuard).
    template <class Token>
    auto async_write(Token&& token) {
        return boost::asio::async_initiate<Token, void(WriteGuard)>(
            [this](auto handler) { enqueue_handler<WriteGuard>(true, std::move(handler)); }, token);
    }

    // Blocking forms: wait on the calling thread for the lock.
    ReadGuard read() {
        std::promise<void> granted;
        auto ready = granted.get_future();
        // The grant runs either inside this call, when the lock is free and nobody waits, or later
        // on a releasing thread. Capturing the promise by reference is sound because this frame
        // waits until it is set.
        enqueue(false, [&granted] { granted.set_value(); });
        ready.wait();
        return ReadGuard(this);
    }

    WriteGuard write() {
        std::promise<void> granted;
        auto ready = granted.get_future();
        enqueue(true, [&granted] { granted.set_value(); });
        ready.wait();
        return WriteGuard(this);
    }

private:
    struct Waiter {
        bool writer;
        std::function<void()> grant;  // called once the lock is held on the waiter's behalf
    };

    template <class Guard, class Handler>
    void enqueue_handler(bool writer, Handler handler) {
        // std::function needs a copyable callable; the handler itself may be move-only.
        auto shared = std::make_shared<Handler>(std::move(handler));
        // The grant runs with the lock already held. It posts the handler to the handler's
        // associated executor instead of running it inside release(), and the guard is built
        // there.
        enqueue(writer, [this, shared] {
            auto executor = boost::asio::get_associated_executor(*shared);
            boost::asio::post(executor, [this, shared]() mutable {
                (*shared)(Guard(this));
            });
        });
    }

    void enqueue(bool writer, std::function<void()> grant) {
        std::unique_lock lock(mutex_);
        // Granting at once only when nobody is queued keeps arrival order. While a writer waits, a
        // new reader queues even though readers currently hold the lock.
        if (queue_.empty() && can_take(writer)) {
            take(writer);
            lock.unlock();
            // The grant is called after unlocking, so it never runs while mutex_ is held.
            grant();
            return;
        }
        queue_.push_back({writer, std::move(grant)});
    }

    // A writer needs the lock wholly free, while readers are kept out only by a held writer.
    // Waiting writers hold readers back through the queue check in enqueue, not through this
    // function.
    bool can_take(bool writer) const { return writer ? !writer_ && readers_ == 0 : !writer_; }

    void take(bool writer) {
        if (writer) writer_ = true;
        else ++readers_;
    }

    void release(bool writer) {
        std::vector<std::function<void()>> grants;
        {
            std::lock_guard lock(mutex_);
            if (writer) writer_ = false;
            else --readers_;
            // Example: a writer releases with queue [R, R, W, R]. Both readers are granted, then W
            // fails while readers_ is 2, and the last R stays behind it. A granted writer ends the
            // sweep at once.
            while (!queue_.empty() && can_take(queue_.front().writer)) {
                take(queue_.front().writer);
                grants.push_back(std::move(queue_.front().grant));
                queue_.pop_front();
                if (writer_) break;
            }
        }
        // Grants run after the mutex is dropped, just as in enqueue.
        for (auto& grant : grants) grant();
    }

    T value_;
    std::mutex mutex_;
    std::deque<Waiter> queue_;
    // readers_ counts held read guards; writer_ marks a held write guard, not a waiting one.
    int readers_ = 0;
    bool writer_ = false;
};

}  // namespace quartela::shell

// Texts kept under one-time tokens between two messages of the page: each is taken once, then
// forgotten. Thread-safe.
#pragma once

#include "base/system_random.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quartela::shell {

template <typename Text>
class OneTimeTexts {
public:
    // Keeps `text` and gives the token that takes it.
    std::string put(Text text) {
        std::string token = base::random_hex(16);
        std::lock_guard lock(mutex_);
        texts_.emplace(token, std::move(text));
        return token;
    }

    // The text of `token`, or none when the token is unknown or already spent.
    std::optional<Text> take(std::string_view token) {
        std::lock_guard lock(mutex_);
        auto found = texts_.find(std::string(token));
        if (found == texts_.end()) return std::nullopt;
        Text text = std::move(found->second);
        texts_.erase(found);
        return text;
    }

    // Forgets every text kept so far.
    void clear() {
        std::unordered_map<std::string, Text> forgotten;
        {
            std::lock_guard lock(mutex_);
            forgotten.swap(texts_);
        }
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, Text> texts_;
};

}  // namespace quartela::shell

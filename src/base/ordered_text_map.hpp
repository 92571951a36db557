#pragma once
// A map from text to a value, iterated in byte-wise key order.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// Keys are unique and ordered by their bytes as unsigned values: the first differing byte
// decides, and a prefix comes before its longer forms ("core" before "core:app"). The entries
// live in one sorted vector, so a map built in ascending key order grows by appending, an empty
// map holds no storage, and `reserve` lets a builder size it exactly.
template <typename V>
class OrderedTextMap {
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedTextMap() = default;

    void reserve(std::size_t count) { entries_.reserve(count); }

    // Stores `value` under `key`. If the key was present, its stored key text stays, the offered
    // one is dropped, and the value that it held is handed back.
    std::optional<V> insert(std::string key, V value) {
        auto position = entries_.end();
        if (!entries_.empty() && !(std::string_view(entries_.back().first) < key)) {
            position = lowerBound(key);
            if (position != entries_.end() && position->first == key) {
                std::swap(position->second, value);
                return std::optional<V>(std::move(value));
            }
        }
        entries_.emplace(position, std::move(key), std::move(value));
        return std::nullopt;
    }

    const V* find(std::string_view key) const {
        auto position = lowerBound(key);
        return position != entries_.end() && position->first == key ? &position->second : nullptr;
    }

    bool contains(std::string_view key) const { return find(key) != nullptr; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t capacity() const { return entries_.capacity(); }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    // std::string_view compares through char_traits<char>, which orders bytes as unsigned.
    auto lowerBound(std::string_view key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
    }
    auto lowerBound(std::string_view key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
    }
    static bool keyBefore(const Entry& entry, std::string_view key) {
        return std::string_view(entry.first) < key;
    }

    std::vector<Entry> entries_;
};

}  // namespace quorvane

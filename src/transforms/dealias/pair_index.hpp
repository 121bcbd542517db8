// A flat hash map from a pair of region labels to a 32-bit index, for the
// hot loops of the region network (open addressing, linear probing, erase by
// backward shift so no tombstones pile up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorlan::dealias {

class PairIndex {
public:
    // Labels are at least 1, so key 0 marks an empty slot.
    static std::uint64_t key(std::uint32_t low, std::uint32_t high) {
        return (static_cast<std::uint64_t>(low) << 32) | high;
    }

    explicit PairIndex(std::size_t expected = 16) { rehash(capacity_for(expected)); }

    // The index stored under `k`, or nullptr.
    std::uint32_t* find(std::uint64_t k) {
        for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
            if (keys_[i] == k) return &values_[i];
            if (keys_[i] == 0) return nullptr;
        }
    }

    // The index under `k`, stored as `value` first when `k` is new; the flag
    // says whether it was new.
    std::pair<std::uint32_t*, bool> find_or_insert(std::uint64_t k, std::uint32_t value) {
        if ((size_ + 1) * 2 > keys_.size()) rehash(keys_.size() * 2);
        std::size_t i = slot(k);
        for (; keys_[i] != 0; i = (i + 1) & mask_) {
            if (keys_[i] == k) return {&values_[i], false};
        }
        keys_[i] = k;
        values_[i] = value;
        ++size_;
        return {&values_[i], true};
    }

    void erase(std::uint64_t k) {
        std::size_t hole = slot(k);
        while (keys_[hole] != k) {
            if (keys_[hole] == 0) return;
            hole = (hole + 1) & mask_;
        }
        // Pull back every later entry of the run whose home is not between
        // the hole and itself.
        for (std::size_t i = (hole + 1) & mask_; keys_[i] != 0; i = (i + 1) & mask_) {
            const std::size_t home = slot(keys_[i]);
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                keys_[hole] = keys_[i];
                values_[hole] = values_[i];
                hole = i;
            }
        }
        keys_[hole] = 0;
        --size_;
    }

private:
    static std::size_t capacity_for(std::size_t entries) {
        std::size_t capacity = 16;
        while (capacity < entries * 2) capacity *= 2;
        return capacity;
    }

    std::size_t slot(std::uint64_t k) const {
        // Fibonacci hashing: the high bits of the product are well mixed.
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void rehash(std::size_t capacity) {
        std::vector<std::uint64_t> old_keys(capacity, 0);
        std::vector<std::uint32_t> old_values(capacity, 0);
        old_keys.swap(keys_);
        old_values.swap(values_);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
        size_ = 0;
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (old_keys[i] != 0) find_or_insert(old_keys[i], old_values[i]);
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace vorlan::dealias

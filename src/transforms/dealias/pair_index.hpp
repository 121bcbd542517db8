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
            if (slots_[i].key == k) return &slots_[i].value;
            if (slots_[i].key == 0) return nullptr;
        }
    }

    // The index under `k`, stored as `value` first when `k` is new; the flag
    // says whether it was new.
    std::pair<std::uint32_t*, bool> find_or_insert(std::uint64_t k, std::uint32_t value) {
        if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
        std::size_t i = slot(k);
        for (; slots_[i].key != 0; i = (i + 1) & mask_) {
            if (slots_[i].key == k) return {&slots_[i].value, false};
        }
        slots_[i] = {k, value};
        ++size_;
        return {&slots_[i].value, true};
    }

    void erase(std::uint64_t k) {
        std::size_t hole = slot(k);
        while (slots_[hole].key != k) {
            if (slots_[hole].key == 0) return;
            hole = (hole + 1) & mask_;
        }
        // Pull back every later entry of the run whose home is not between
        // the hole and itself.
        for (std::size_t i = (hole + 1) & mask_; slots_[i].key != 0; i = (i + 1) & mask_) {
            const std::size_t home = slot(slots_[i].key);
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole].key = 0;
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
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
        size_ = 0;
        for (const Slot& entry : old) {
            if (entry.key != 0) find_or_insert(entry.key, entry.value);
        }
    }

    // Key and value side by side: one cache line per probe.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

}  // namespace vorlan::dealias

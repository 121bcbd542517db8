// Asking ahead for cache lines that a loop is about to read or write, where
// the hardware's own prefetching falls short: lines that other cores hold.
// Before a store lands, every other core's copy of its line must be dropped,
// and a line another core wrote must come from that core; a sequential loop
// otherwise waits out such lines one after another.
#pragma once

#include <cstddef>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vorlan {

#if defined(__x86_64__)
namespace detail {
// PREFETCHW: read prefetches leave a line shared; older processors may not
// decode it at all.
inline bool processor_prefetches_for_write() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
}
inline const bool PREFETCHES_FOR_WRITE = processor_prefetches_for_write();
}  // namespace detail
#endif

// Starts loading every cache line of [first, first + bytes), for reading.
inline void prefetch_lines(const std::byte* first, std::size_t bytes) noexcept {
    constexpr std::size_t LINE_BYTES = 64;
    for (std::size_t at = 0; at < bytes; at += LINE_BYTES) __builtin_prefetch(first + at);
}

// Starts taking the line of `address` for writing; never faults, whatever
// the address.
inline void prefetch_for_write(const void* address) noexcept {
#if defined(__x86_64__)
    if (detail::PREFETCHES_FOR_WRITE) __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

}  // namespace vorlan

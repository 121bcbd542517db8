#include "util/grid_buffer.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace vorlan::grid_buffer {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

// Runs `check` in a forked child, which starts with no kept mappings (other
// tests of this process leave some); `check` returns what failed, or null.
void expect_in_fresh_child(const char* (*check)()) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);
        const char* failure = check();
        if (failure != nullptr) std::fprintf(stderr, "%s\n", failure);
        _exit(failure == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
}

// A released grid's mapping serves the next grid of its size, and only one
// it does not waste more than a quarter of.
TEST(GridBuffer, AReleasedMappingServesTheNextGridOfItsSize) {
    expect_in_fresh_child([]() -> const char* {
        // Sizes on either side of a huge page (whose mapping starts on a
        // huge-page boundary) and the size of a Level II grid.
        for (std::size_t size : {MIB, 3 * MIB + 12345, std::size_t{720 * 1832 * 4}}) {
            void* grid = allocate(size);
            std::memset(grid, 7, size);
            release(grid);
            void* again = allocate(size);
            if (again != grid) return "a grid of the same size did not reuse the released mapping";
            release(again);
        }
        void* first = allocate(MIB);
        release(first);
        void* larger = allocate(2 * MIB);
        void* much_smaller = allocate(MIB / 2);
        void* a_little_smaller = allocate(MIB - MIB / 8);
        if (larger == first) return "a larger grid took a mapping too small for it";
        if (much_smaller == first) return "a grid of half the size took the mapping";
        if (a_little_smaller != first) return "a grid an eighth smaller did not reuse the mapping";
        for (void* buffer : {larger, much_smaller, a_little_smaller}) release(buffer);
        return nullptr;
    });
}

// Files are read into grid memory, and the kernel copied a read() into
// memory 16 bytes past a cache line at a sixth of its speed (AMD EPYC); the
// line may not cost a page more, though (a grid of 128 pages less 16 bytes).
TEST(GridBuffer, MappedCellsStartOnACacheLineWhereTheirPagesHaveRoom) {
    expect_in_fresh_child([]() -> const char* {
        for (std::size_t size : {MAPPED_BYTES, MIB, 3 * MIB + 12345}) {
            void* grid = allocate(size);
            const bool on_line = reinterpret_cast<std::uintptr_t>(grid) % 64 == 0;
            release(grid);
            if (!on_line) return "a mapped grid's cells do not start on a cache line";
        }
        const std::size_t pages_less_header = 128 * 4096 - 16;
        const std::size_t kept_before = kept_bytes();
        release(allocate(pages_less_header));
        if (kept_bytes() - kept_before != 128 * 4096) return "the cache line took a page more";
        return nullptr;
    });
}

TEST(GridBuffer, KeptMappingsStayWithinTheirBound) {
    expect_in_fresh_child([]() -> const char* {
        std::vector<void*> buffers;
        for (int i = 0; i < 200; ++i) buffers.push_back(allocate(MIB));
        for (void* buffer : buffers) {
            std::memset(buffer, 1, MIB);
            release(buffer);
            if (kept_bytes() > KEPT_BYTES) return "more than the bound was kept";
        }
        if (kept_bytes() < KEPT_BYTES - 2 * MIB) return "less than the bound was kept";
        // The least recently released went back first: the newest are reused.
        void* reused = allocate(MIB);
        if (reused != buffers.back()) return "the most recently released mapping was not reused";
        release(reused);
        const std::size_t before = kept_bytes();
        release(allocate(KEPT_BYTES + MIB));
        if (kept_bytes() != before) return "a mapping larger than the bound was kept";
        return nullptr;
    });
}

// A fork while another thread allocates and releases must leave the child
// able to do both.
TEST(GridBuffer, AChildForkedMidReleaseAllocates) {
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) release(allocate(MIB));
    });
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);  // a hang ends the child by SIGALRM
            for (int i = 0; i < 100; ++i) {
                void* buffer = allocate(MIB);
                std::memset(buffer, 3, MIB);
                release(buffer);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    stop = true;
    churn.join();
}

}  // namespace
}  // namespace vorlan::grid_buffer

/*
 * Cross-checks a backend's scan, read and read_sweep against each other on one path, and compares
 * paired results, aborting with a labelled message on any mismatch. check_outcome requires both
 * results to succeed or both to fail, then hands the two values to the matching comparison.
 * check_path_reads scans the path, reads it, compares the metadata of the two, rereads up to 16
 * sweeps one at a time against the full read, and checks that an index one past the last sweep is
 * refused.
 */
#include "cross_checks.hpp"

#include <algorithm>

#include "invariants.hpp"

namespace vorlan::fuzz {
namespace {

// The upper bound on how many sweeps check_path_reads rereads one at a time.
constexpr std::size_t MAX_SWEEPS_READ_ALONE = 16;

template <class T, class Check>
void check_outcome(const Result<T>& a, const Result<T>& b, const std::string& what, Check&& check_same) {
    // The message shows the error of whichever side failed.
    if (a.ok() != b.ok())
        fail(what + ": only the " + (a ? "first" : "second") + " succeeds (the other: " +
             (a ? b.error() : a.error()).display() + ")");
    if (a) check_same(*a, *b);
}

}  // namespace

// An error of kind DataConversion is taken to be a refusal for memory.
bool refused_for_memory(const RadarError& error) { return error.kind == ErrorKind::DataConversion; }

void check_same_outcome(const Result<VolumeData>& a, const Result<VolumeData>& b, const std::string& what,
                        Source source) {
    check_outcome(a, b, what, [&](const VolumeData& x, const VolumeData& y) { check_same_volume(x, y, what, source); });
}

void check_same_outcome(const Result<VolumeMetadata>& a, const Result<VolumeMetadata>& b, const std::string& what,
                        Source source) {
    check_outcome(a, b, what,
                  [&](const VolumeMetadata& x, const VolumeMetadata& y) { check_same_metadata(x, y, what, source); });
}

Result<VolumeData> check_path_reads(const backends::common::Backend& backend, const std::string& path) {
    auto scanned = backend.scan(path);
    // A successful scan is checked on its own even if the read later fails.
    if (scanned) check_metadata(*scanned);
    auto volume = backend.read(path);
    // A failed read is returned unchecked; the scan may still have succeeded.
    if (!volume) return volume;
    check_volume(*volume);
    if (!scanned) fail("the read succeeds where the scan fails: " + scanned.error().display());
    check_same_metadata(volume->metadata, *scanned, "read vs scan");
    const std::size_t count = volume->sweeps.size();
    // Each read_sweep reads the file again, so an input of thousands of tiny
    // sweeps would read it thousands of times: at most MAX_SWEEPS_READ_ALONE
    // of them, the first and the last among them.
    const std::size_t alone = std::min(count, MAX_SWEEPS_READ_ALONE);
    for (std::size_t k = 0; k < alone; ++k) {
        // The indices are spread evenly over the sweeps: with 100 sweeps and alone at 16, i = k *
        // 99 / 15 gives 0, 6, 13, … 99. When alone is 1 the only index is 0, and the alone < 2
        // test avoids dividing by zero.
        const std::size_t i = alone < 2 ? k : k * (count - 1) / (alone - 1);
        const std::string what = "read vs read_sweep " + std::to_string(i);
        auto sweep = backend.read_sweep(path, i);
        if (!sweep) fail(what + ": the sweep alone fails: " + sweep.error().display());
        check_sweep(*sweep);
        check_same_sweep(volume->sweeps[i], *sweep, what);
    }
    // The index equal to the sweep count must fail with InvalidSweepIndex specifically; a success
    // or any other error kind aborts.
    auto past = backend.read_sweep(path, count);
    if (past || past.error().kind != ErrorKind::InvalidSweepIndex)
        fail("read_sweep " + std::to_string(count) + " past the " + std::to_string(count) +
             " sweeps read is not refused as an invalid index");
    return volume;
}

}  // namespace vorlan::fuzz

/*
 * Builds the list of backends and picks the first one that accepts an input, either by path or by
 * leading bytes. Both picks go through one helper that walks a freshly built list in registry
 * order. When two backends accept the same input, the earlier one wins. The winner is moved out of
 * the list and handed to the caller.
 */
#include "registry.hpp"

#include <algorithm>

#include "cfradial1/backend.hpp"
#include "nexrad/backend.hpp"
#include "sigmet/backend.hpp"
#include "nexrad_level3/backend.hpp"

namespace vorlan::backends {
namespace {

template <class Sniff>
std::unique_ptr<common::Backend> first_recognising(Sniff&& sniff) {
    // all_backends() returns a new vector on each call, so moving the winner out only leaves a
    // null slot in that temporary vector, which is then discarded.
    for (auto& backend : all_backends())
        if (sniff(*backend)) return std::move(backend);
    return nullptr;
}

}  // namespace

std::vector<std::unique_ptr<common::Backend>> all_backends() {
    std::vector<std::unique_ptr<common::Backend>> backends;
    backends.push_back(std::make_unique<cfradial1::CfRadial1Backend>());
    backends.push_back(std::make_unique<nexrad::Level2Backend>());
    backends.push_back(std::make_unique<sigmet::SigmetBackend>());
    backends.push_back(std::make_unique<nexrad_level3::Level3Backend>());
    return backends;
}

Result<std::unique_ptr<common::Backend>> auto_backend(const std::string& path) {
    auto found = first_recognising([&](const common::Backend& backend) { return backend.sniff(path); });
    if (!found) return RadarError::invalid_format("No backend found for file: " + path);
    return found;
}

Result<std::unique_ptr<common::Backend>> auto_backend_for_bytes(std::span<const std::byte> head) {
    auto found = first_recognising([&](const common::Backend& backend) { return backend.sniff_bytes(head); });
    if (!found) {
        // Only the count of bytes examined, capped at 8, goes into the message; the bytes
        // themselves are not printed, and an empty span reports 0.
        const std::size_t shown = std::min<std::size_t>(head.size(), 8);
        return RadarError::invalid_format("No backend found for in-memory buffer (first " + std::to_string(shown) +
                                          " bytes)");
    }
    return found;
}

}  // namespace vorlan::backends

// The registry of backends in their fixed order and the two routines that
// pick a backend for an input.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../errors.hpp"
#include "common/backend.hpp"

namespace vorlan::backends {

// The backends in registry order (CfRadial1, NEXRAD Level II, SIGMET, NEXRAD
// Level III; those that exist), built afresh on every call.
std::vector<std::unique_ptr<common::Backend>> all_backends();

// The first backend in registry order whose sniff(path) says yes; else
// InvalidFormat "No backend found for file: <path>".
Result<std::unique_ptr<common::Backend>> auto_backend(const std::string& path);

// The first backend whose sniff_bytes(head) says yes; else InvalidFormat
// "No backend found for in-memory buffer (first N bytes)", N = min(size, 8).
Result<std::unique_ptr<common::Backend>> auto_backend_for_bytes(std::span<const std::byte> head);

}  // namespace vorlan::backends

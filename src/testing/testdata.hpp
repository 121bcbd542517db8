// Test-only access to the recorded radar files (VORLAN_TESTDATA, else
// ../shared/testdata beside the checkout).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlan::testing {

// The test-data folder, or nothing when it does not exist.
std::optional<std::filesystem::path> testdata_dir();

// Whole file as bytes; fails the test when unreadable.
std::vector<std::byte> read_bytes(const std::filesystem::path& path);

// Whole gzip file, inflated in memory.
std::vector<std::byte> gunzip_bytes(const std::filesystem::path& path);

// Every file of a folder as bytes, in file-name order (a real-time chunk set
// in scan order).
std::vector<std::vector<std::byte>> read_folder_files(const std::filesystem::path& folder);

}  // namespace vorlan::testing

// Binds `var` to <testdata>/<relative>, skipping the test when it is missing.
#define VORLAN_TESTDATA_FILE(var, relative)                                             \
    const auto var##_dir = ::vorlan::testing::testdata_dir();                            \
    if (!var##_dir) GTEST_SKIP() << "test data folder not found (set VORLAN_TESTDATA)"; \
    const std::filesystem::path var = *var##_dir / (relative);                          \
    if (!std::filesystem::exists(var)) GTEST_SKIP() << "test data file missing: " << var

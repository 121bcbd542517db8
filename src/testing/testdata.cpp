/*
 * Finds the recorded radar files and reads them into byte vectors, inflating gzip files in memory.
 * Read and inflate failures are non-fatal gtest failures, so the caller still gets a possibly
 * empty or partial vector and the test is marked failed.
 */
#include "testdata.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vorlan::testing {

std::optional<std::filesystem::path> testdata_dir() {
    std::filesystem::path dir;
    // A set, non-empty VORLAN_TESTDATA wins; an empty one falls back to the folder beside the
    // source directory.
    if (const char* env = std::getenv("VORLAN_TESTDATA"); env && *env) {
        dir = env;
    } else {
        dir = std::filesystem::path(VORLAN_SOURCE_DIR) / ".." / "shared" / "testdata";
    }
    // A path that is not a directory gives nothing, which the macro turns into a skipped test.
    if (!std::filesystem::is_directory(dir)) return std::nullopt;
    return dir;
}

std::vector<std::byte> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

std::vector<std::byte> gunzip_bytes(const std::filesystem::path& path) {
    const auto packed = read_bytes(path);
    z_stream stream{};
    // Window bits of 16 + MAX_WBITS make zlib expect a gzip header and trailer.
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::vector<std::byte> out;
    std::byte chunk[1 << 16];
    int status = Z_OK;
    // Inflation runs 64 KiB at a time while inflate reports Z_OK. Z_STREAM_END or an error ends
    // the loop, and the bytes of that last pass are kept either way.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    EXPECT_EQ(status, Z_STREAM_END) << "corrupt gzip file " << path;
    return out;
}

std::vector<std::vector<std::byte>> read_folder_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
    // directory_iterator gives no fixed order, so the paths are sorted to read the files in
    // file-name order.
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::byte>> files;
    for (const auto& path : paths) files.push_back(read_bytes(path));
    return files;
}

}  // namespace vorlan::testing

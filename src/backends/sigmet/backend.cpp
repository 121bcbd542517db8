// SIGMET backend operations: whole-file read, parse, then build.
#include "backends/sigmet/backend.hpp"

#include <array>
#include <memory>

#include "backends/sigmet/metadata.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/sigmet_file.hpp"
#include "backends/sigmet/sweep.hpp"
#include "backends/sigmet/volume.hpp"
#include "util/charged_allocator.hpp"
#include "util/grid_budget.hpp"
#include "util/read_file.hpp"

namespace vorlan::sigmet {
namespace {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 2> EXTENSIONS = {"raw", "iris"};
constexpr std::array<std::string_view, 2> MAGICS = {"\x17\x00"sv, "\x1b\x00"sv};

// The file's bytes, which the sweeps' bins are expanded from and whose size
// bounds the read's grids, and the file parsed from them.
// The budget, which the walk of the sweeps charges first, is the read's.
struct ParsedFile {
    FileBytes bytes;
    // Held on the heap, so the budget keeps one address while ParsedFile is moved through the
    // Result and VORLAN_TRY_ASSIGN; the parse and the later build are both handed this same object
    // by reference.
    std::unique_ptr<GridBudget> budget;
    SigmetFile file;
};

Result<ParsedFile> parse_path(const std::string& path) {
    VORLAN_TRY_ASSIGN(bytes, read_whole_file_bytes(path));
    // The budget's second bound is the file's byte count, so a larger file permits larger grids;
    // the builders later charge the same budget the parse used.
    auto budget = std::make_unique<GridBudget>(RADAR_GRID_BOUND, bytes.bytes().size());
    // The parse runs inside refusals_as_errors, so a refusal raised while parsing comes back as
    // this Result's error.
    VORLAN_TRY_ASSIGN(file, refusals_as_errors([&] { return parse_sigmet_file(bytes.bytes(), *budget); }));
    return ParsedFile{std::move(bytes), std::move(budget), std::move(file)};
}

}  // namespace

const backends::common::SniffSpec SIGMET_SNIFF_SPEC{EXTENSIONS, MAGICS, nullptr, nullptr};

std::string_view SigmetBackend::name() const noexcept { return "sigmet"; }

std::string_view SigmetBackend::description() const noexcept { return "Vaisala SIGMET / IRIS RAW (ICD 2620002AA)"; }

std::span<const std::string_view> SigmetBackend::extensions() const noexcept { return EXTENSIONS; }

Result<VolumeMetadata> SigmetBackend::scan(const std::string& path) const {
    VORLAN_TRY_ASSIGN(parsed, parse_path(path));
    return build_sigmet_metadata(parsed.file, path);
}

Result<SweepData> SigmetBackend::read_sweep(const std::string& path, std::uint64_t index) const {
    // The whole file is parsed even for one sweep, and the index is checked only afterwards, so a
    // corrupt file reports its parse error whatever the index.
    VORLAN_TRY_ASSIGN(parsed, parse_path(path));
    const SigmetFile& file = parsed.file;
    // The 64-bit index is compared before it is narrowed to size_t, so an index too large for
    // size_t cannot wrap to a valid position.
    if (index >= file.sweeps.size()) return RadarError::invalid_sweep_index(index);
    const auto position = static_cast<std::size_t>(index);
    // The parse's budget is passed on, so building this sweep draws on the same limit that the
    // walk of the sweeps has already charged.
    return build_sigmet_sweep(file.sweeps[position], position, file.ray_source, file.ranges, file.scan_mode_code,
                              present_codes(file.sweeps[position]), *parsed.budget);
}

Result<VolumeData> SigmetBackend::read(const std::string& path) const {
    VORLAN_TRY_ASSIGN(parsed, parse_path(path));
    return build_sigmet_volume(std::move(parsed.file), path, *parsed.budget);
}

bool SigmetBackend::sniff(const std::string& path) const { return sniff_path(path, SIGMET_SNIFF_SPEC); }

bool SigmetBackend::sniff_bytes(std::span<const std::byte> head) const {
    if (head.size() < 2) return false;
    // Byte 0 is the low byte: bytes 17 00 give 0x17, which is 23.
    const unsigned identifier = std::to_integer<unsigned>(head[0]) | std::to_integer<unsigned>(head[1]) << 8;
    return identifier == static_cast<unsigned>(INGEST_HEADER_ID) || identifier == static_cast<unsigned>(PRODUCT_HDR_ID);
}

Result<VolumeData> SigmetBackend::read_bytes(std::vector<std::byte> bytes) const {
    // The budget can live on the stack here because the lambda runs to completion before this
    // function returns; its byte bound is the buffer's size.
    GridBudget budget(RADAR_GRID_BOUND, bytes.size());
    return refusals_as_errors([&]() -> Result<VolumeData> {
        VORLAN_TRY_ASSIGN(file, parse_sigmet_file(bytes, budget));
        // "<bytes>" is passed as the source in place of a path.
        return build_sigmet_volume(std::move(file), "<bytes>", budget);
    });
}

}  // namespace vorlan::sigmet

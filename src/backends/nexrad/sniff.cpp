// Level II recognition rules.
#include "backends/nexrad/sniff.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <cstring>

#include "backends/nexrad/file_names.hpp"

namespace vorlan::nexrad {
namespace {

// Real LDM records are well above 64 bytes and below 16 MiB compressed.
constexpr std::int64_t MIN_CONTROL_WORD = 64;
constexpr std::int64_t MAX_CONTROL_WORD = 16'777'216;

bool starts_with(std::span<const std::byte> head, std::string_view magic) {
    return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 2> EXTENSIONS = {"ar2", "ar2v"};
// "ARCHIVE2" heads the volumes recorded before 2002, which the decoder reads too.
constexpr std::array<std::string_view, 3> MAGICS = {"AR2V"sv, "ARCHIVE2"sv, "\x1f\x8b"sv};

}  // namespace

const backends::common::SniffSpec LEVEL2_SNIFF_SPEC{EXTENSIONS, MAGICS, is_level2_file_name, looks_like_ldm_record};

bool looks_like_ldm_record(std::span<const std::byte> head) noexcept {
    if (head.size() < 8) return false;
    if (!starts_with(head.subspan(4), "BZh")) return false;
    const auto digit = static_cast<char>(head[7]);
    if (digit < '0' || digit > '9') return false;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | std::to_integer<std::uint32_t>(head[i]);
    // Widened before the magnitude, so the most negative word stays out of range.
    const std::int64_t control = static_cast<std::int32_t>(word);
    const std::int64_t magnitude = control < 0 ? -control : control;
    return magnitude >= MIN_CONTROL_WORD && magnitude <= MAX_CONTROL_WORD;
}

bool sniff_level2_bytes(std::span<const std::byte> head) noexcept {
    return backends::common::head_matches(head, LEVEL2_SNIFF_SPEC);
}

}  // namespace vorlan::nexrad

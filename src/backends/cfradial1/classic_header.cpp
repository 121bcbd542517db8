// The classic header, walked for its sizes and variable names: magic,
// numrecs, then the dimension, global attribute and variable lists, each
// either absent (two zeros) or a tag and an element count. Names and attribute values are padded
// to 4 bytes; a variable is its name, its dimension ids, its attribute list,
// its type, its size and its start offset. Each variable's data must then
// lie inside the file: the library reads past its end as zeros, so a header
// could declare millions of records in a few kilobytes. Before that the
// library divides by a variable's size as it grows dimension by dimension:
// a type it gives no size (0) or a size past 63 bits (wrapping to 0) ends
// the process.
#include "backends/cfradial1/classic_header.hpp"

#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace vorlan::cfradial1 {
namespace {

constexpr std::uint32_t DIMENSION_TAG = 0x0A;
constexpr std::uint32_t VARIABLE_TAG = 0x0B;
constexpr std::uint32_t ATTRIBUTE_TAG = 0x0C;

// Bytes per value of the types 1 to 11: byte, char, short, int, float,
// double, then (CDF-5 only) ubyte, ushort, uint, int64, uint64.
constexpr std::array<std::uint64_t, 12> TYPE_BYTES = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
constexpr std::uint64_t LAST_SIZED_TYPE = TYPE_BYTES.size() - 1;

// The largest variable, or record of one, the library can size.
constexpr std::uint64_t MAX_VARIABLE_BYTES = INT64_MAX;

// Field widths of one format version, in bytes.
struct Widths {
    std::uint64_t count;    // numrecs, list and value counts, name lengths, dimension lengths and ids, vsize
    std::uint64_t offset;   // a variable's begin
    std::uint32_t last_type;
};

constexpr Widths CDF1{4, 4, 6};
constexpr Widths CDF2{4, 8, 6};
constexpr Widths CDF5{8, 8, 11};

constexpr std::uint64_t padded_to_4(std::uint64_t n) { return n + (4 - n % 4) % 4; }

// Sizes past 64 bits stay at the largest, which no file reaches.
std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// Names a header field in error texts, written out only on failure:
// "name length of attribute 2 of variable 5".
struct Field {
    static constexpr std::uint64_t NONE = UINT64_MAX;

    const char* quantity;
    const char* element = nullptr;
    std::uint64_t index = NONE;
    std::uint64_t variable = NONE;

    Field with(const char* other_quantity) const { return {other_quantity, element, index, variable}; }

    std::string text() const {
        std::string out = quantity;
        if (element != nullptr) out.append(" of ").append(element);
        if (index != NONE) out.append(" ").append(std::to_string(index));
        if (variable != NONE) out.append(" of variable ").append(std::to_string(variable));
        return out;
    }
};

RadarError header_error(const std::string& what) { return RadarError::net_cdf("classic netCDF header: " + what); }

RadarError unknown_type(const std::string& what, std::uint64_t at, std::uint64_t type) {
    return header_error("the " + what + " at byte " + std::to_string(at) + " is the unknown type " +
                        std::to_string(type));
}

RadarError too_large(const Field& field, std::uint64_t value, std::uint64_t at, std::uint64_t remaining) {
    return header_error(field.text() + " (" + std::to_string(value) + ") at byte " + std::to_string(at) +
                        " is more than the " + std::to_string(remaining) + " bytes left in the file can hold");
}

// The bytes of an open file in order, read through a small window with
// pread (the descriptor's own offset is left alone).
class HeaderBytes {
public:
    HeaderBytes(int fd, std::uint64_t size_bytes) noexcept : fd_(fd), size_(size_bytes) {}

    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t offset() const noexcept { return offset_; }
    std::uint64_t remaining() const noexcept { return size_ - offset_; }

    // The next `width` (4 or 8) bytes as a big-endian number.
    Result<std::uint64_t> read_be(std::uint64_t width, const Field& field) {
        VORLAN_TRY(fill(width, field));
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < width; ++i) {
            value = (value << 8) | std::to_integer<std::uint64_t>(window_[offset_ - window_start_ + i]);
        }
        offset_ += width;
        return value;
    }

    // The next `n` bytes (at most the window's size) as text.
    Result<std::string> read_text(std::uint64_t n, const Field& field) {
        VORLAN_TRY(fill(n, field));
        const auto* first = reinterpret_cast<const char*>(window_.data() + (offset_ - window_start_));
        offset_ += n;
        return std::string(first, n);
    }

    // Moves past `n` bytes, at most remaining() (the caller checks).
    void skip(std::uint64_t n) noexcept { offset_ += n; }

private:
    // The window holds the next `width` bytes, or the file ends inside them.
    Result<void> fill(std::uint64_t width, const Field& field) {
        if (width <= remaining() && !window_holds(width)) VORLAN_TRY(refill());
        // A file that shrank since it was opened ends here too.
        if (width > remaining() || !window_holds(width)) {
            return header_error("the file ends inside the " + field.text() + " at byte " + std::to_string(offset_));
        }
        return Ok{};
    }

    bool window_holds(std::uint64_t width) const noexcept {
        return offset_ >= window_start_ && offset_ + width <= window_start_ + window_size_;
    }

    Result<void> refill() {
        while (true) {
            const ssize_t got = ::pread(fd_, window_.data(), window_.size(), static_cast<off_t>(offset_));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return RadarError::from_errno(errno);
            window_start_ = offset_;
            window_size_ = static_cast<std::uint64_t>(got);
            return Ok{};
        }
    }

    int fd_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0;
    std::array<std::byte, 4096> window_{};
    std::uint64_t window_start_ = 0;
    std::uint64_t window_size_ = 0;
};

class HeaderWalk {
public:
    HeaderWalk(HeaderBytes& bytes, Widths widths) noexcept : bytes_(bytes), widths_(widths) {}

    Result<void> run() {
        VORLAN_TRY_ASSIGN(records, bytes_.read_be(widths_.count, {"number of records"}));
        records_ = records;

        VORLAN_TRY_ASSIGN(dimensions, list(DIMENSION_TAG, {"dimension list"}, {"number of dimensions"},
                                           2 * widths_.count));
        for (std::uint64_t i = 0; i < dimensions; ++i) {
            VORLAN_TRY(name({"name length", "dimension", i}));
            VORLAN_TRY_ASSIGN(length, bytes_.read_be(widths_.count, {"length", "dimension", i}));
            dimension_lengths_.push_back(length);
        }

        VORLAN_TRY(attributes({"global attribute list"}, {"number of global attributes"}, "global attribute"));

        VORLAN_TRY_ASSIGN(variables, list(VARIABLE_TAG, {"variable list"}, {"number of variables"},
                                          4 * widths_.count + 8 + widths_.offset));
        for (std::uint64_t i = 0; i < variables; ++i) {
            const Field variable{"name length", "variable", i};
            VORLAN_TRY_ASSIGN(variable_name, name(variable));
            VORLAN_TRY_ASSIGN(rank, count(variable.with("number of dimensions"), widths_.count));
            Extent extent{i, std::move(variable_name)};
            for (std::uint64_t d = 0; d < rank; ++d) {
                VORLAN_TRY_ASSIGN(dimension, bytes_.read_be(widths_.count, variable.with("dimension id")));
                extent.known = extent.known && dimension < dimension_lengths_.size();
                if (!extent.known) continue;
                const std::uint64_t length = dimension_lengths_[dimension];
                if (d == 0 && length == 0) {
                    extent.record = true;
                } else {
                    extent.lengths.push_back(length);
                    extent.bytes = saturated_product(extent.bytes, length);
                }
            }
            VORLAN_TRY(attributes(variable.with("attribute list"), variable.with("number of attributes"),
                                  "attribute", i));
            const std::uint64_t type_at = bytes_.offset();
            VORLAN_TRY_ASSIGN(type, bytes_.read_be(4, variable.with("type")));
            if (type == 0 || type > LAST_SIZED_TYPE) return unknown_type("type of " + extent.text(), type_at, type);
            VORLAN_TRY(number(widths_.count, variable.with("size")));
            VORLAN_TRY_ASSIGN(begin, bytes_.read_be(widths_.offset, variable.with("start offset")));
            // A bad dimension id is the library's to refuse; a CDF-5 type in
            // an older file is left to it too.
            extent.known = extent.known && type <= widths_.last_type;
            if (!extent.known) continue;
            extent.bytes = saturated_product(extent.bytes, TYPE_BYTES[type]);
            if (extent.bytes > MAX_VARIABLE_BYTES) return too_large_to_size(extent, TYPE_BYTES[type]);
            extent.begin = begin;
            extents_.push_back(std::move(extent));
        }
        return check_extents();
    }

private:
    // Where a variable's data lies: `bytes` from `begin`, once per record
    // for a record variable.
    struct Extent {
        std::uint64_t index;
        std::string name;
        bool known = true;
        bool record = false;
        std::vector<std::uint64_t> lengths{};  // of its dimensions but the record one
        std::uint64_t bytes = 1;
        std::uint64_t begin = 0;

        // "variable 3 (DBZH)"
        std::string text() const { return "variable " + std::to_string(index) + " (" + utf8_lossy(name) + ")"; }
    };

    static RadarError too_large_to_size(const Extent& extent, std::uint64_t value_bytes) {
        std::string values;
        for (const std::uint64_t length : extent.lengths) values.append(std::to_string(length)).append(" x ");
        return header_error(std::string(extent.record ? "the size per record of " : "the size of ") + extent.text() +
                            ", " + values + std::to_string(value_bytes) + " bytes, does not fit in 63 bits");
    }

    // The library's record size: each record variable's bytes padded to 4,
    // or the one record variable's bytes unpadded.
    std::uint64_t record_bytes() const {
        std::uint64_t sum = 0, record_variables = 0, last = 0;
        for (const Extent& extent : extents_) {
            if (!extent.record) continue;
            ++record_variables;
            last = extent.bytes;
            sum = saturated_sum(sum, padded_to_4(std::min(extent.bytes, UINT64_MAX - 3)));
        }
        return record_variables == 1 ? last : sum;
    }

    Result<void> check_extents() const {
        const std::uint64_t record = record_bytes();
        for (const Extent& extent : extents_) {
            if (extent.bytes == 0 || (extent.record && records_ == 0)) continue;
            const std::uint64_t before_last = extent.record ? saturated_product(records_ - 1, record) : 0;
            const std::uint64_t end = saturated_sum(saturated_sum(extent.begin, before_last), extent.bytes);
            if (end <= bytes_.size()) continue;
            std::string layout = std::to_string(extent.bytes) + " bytes from byte " + std::to_string(extent.begin);
            if (extent.record) {
                layout = std::to_string(records_) + " records of " + std::to_string(extent.bytes) +
                         " bytes every " + std::to_string(record) + " bytes from byte " +
                         std::to_string(extent.begin);
            }
            return header_error("the data of " + extent.text() + ", " + layout + ", ends past the " +
                                std::to_string(bytes_.size()) + " bytes of the file");
        }
        return Ok{};
    }

    // A field whose value the walk does not need.
    Result<void> number(std::uint64_t width, const Field& field) {
        VORLAN_TRY_ASSIGN(value, bytes_.read_be(width, field));
        (void)value;
        return Ok{};
    }

    // A count whose elements each take at least `element_bytes` of what is left.
    Result<std::uint64_t> count(const Field& field, std::uint64_t element_bytes) {
        const std::uint64_t at = bytes_.offset();
        VORLAN_TRY_ASSIGN(value, bytes_.read_be(widths_.count, field));
        if (value > bytes_.remaining() / element_bytes) return too_large(field, value, at, bytes_.remaining());
        return value;
    }

    // A list's element count; an absent list (tag and count zero) has none.
    Result<std::uint64_t> list(std::uint32_t tag, const Field& list_field, const Field& count_field,
                               std::uint64_t element_bytes) {
        const std::uint64_t at = bytes_.offset();
        VORLAN_TRY_ASSIGN(found, bytes_.read_be(4, list_field));
        if (found == tag) return count(count_field, element_bytes);
        if (found != 0) {
            return header_error("the " + list_field.text() + " at byte " + std::to_string(at) +
                                " has the unknown tag " + std::to_string(found));
        }
        VORLAN_TRY_ASSIGN(absent, bytes_.read_be(widths_.count, count_field));
        if (absent != 0) {
            return header_error("the absent " + list_field.text() + " at byte " + std::to_string(at) +
                                " counts " + std::to_string(absent) + " elements");
        }
        return std::uint64_t{0};
    }

    // Whether the file holds `n` bytes padded to 4 from here.
    Result<void> holds_padded(std::uint64_t n, const Field& field) const {
        if (padded_to_4(n) > bytes_.remaining()) {
            return too_large(field, padded_to_4(n), bytes_.offset(), bytes_.remaining());
        }
        return Ok{};
    }

    // Moves past `n` bytes padded to 4, when the file holds them.
    Result<void> skip_padded(std::uint64_t n, const Field& field) {
        VORLAN_TRY(holds_padded(n, field));
        bytes_.skip(padded_to_4(n));
        return Ok{};
    }

    // A name: its length, then its bytes padded to 4. The library hands a
    // name out whole into a buffer its API sizes NC_MAX_NAME + 1 (as the
    // reader's are), without looking at its length: a longer one overflows.
    Result<std::string> name(const Field& length_field) {
        const std::uint64_t at = bytes_.offset();
        VORLAN_TRY_ASSIGN(length, count(length_field, 1));
        if (length > NC_MAX_NAME) {
            return header_error(length_field.text() + " (" + std::to_string(length) + ") at byte " +
                                std::to_string(at) + " is more than the " + std::to_string(NC_MAX_NAME) +
                                " bytes a netCDF name may have");
        }
        const Field padded = length_field.with("padded name");
        VORLAN_TRY(holds_padded(length, padded));
        VORLAN_TRY_ASSIGN(text, bytes_.read_text(length, padded));
        bytes_.skip(padded_to_4(length) - length);
        return text;
    }

    // An attribute list; each attribute is a name, a type, a value count and
    // the values padded to 4.
    Result<void> attributes(const Field& list_field, const Field& count_field, const char* element,
                            std::uint64_t variable = Field::NONE) {
        VORLAN_TRY_ASSIGN(attributes, list(ATTRIBUTE_TAG, list_field, count_field, 2 * widths_.count + 4));
        for (std::uint64_t i = 0; i < attributes; ++i) {
            const Field attribute{"name length", element, i, variable};
            VORLAN_TRY(name(attribute));
            const std::uint64_t type_at = bytes_.offset();
            VORLAN_TRY_ASSIGN(type, bytes_.read_be(4, attribute.with("type")));
            if (type == 0 || type > widths_.last_type) return unknown_type(attribute.with("type").text(), type_at, type);
            VORLAN_TRY_ASSIGN(values, count(attribute.with("number of values"), TYPE_BYTES[type]));
            VORLAN_TRY(skip_padded(values * TYPE_BYTES[type], attribute.with("value bytes")));
        }
        return Ok{};
    }

    HeaderBytes& bytes_;
    Widths widths_;
    std::uint64_t records_ = 0;
    std::vector<std::uint64_t> dimension_lengths_;
    std::vector<Extent> extents_;
};

}  // namespace

Result<void> check_classic_header(int fd, std::uint64_t size_bytes) {
    if (size_bytes < 4) return Ok{};
    HeaderBytes bytes(fd, size_bytes);
    VORLAN_TRY_ASSIGN(magic, bytes.read_be(4, {"magic"}));
    if ((magic >> 8) != 0x434446) return Ok{};  // "CDF"
    const std::uint64_t version = magic & 0xff;
    if (version != 1 && version != 2 && version != 5) return Ok{};
    return HeaderWalk(bytes, version == 1 ? CDF1 : version == 2 ? CDF2 : CDF5).run();
}

}  // namespace vorlan::cfradial1

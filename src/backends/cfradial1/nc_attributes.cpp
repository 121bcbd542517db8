// Attribute lookup and value reads, each library call under the netCDF lock.
#include "backends/cfradial1/nc_attributes.hpp"

#include <netcdf.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backends/cfradial1/netcdf_lock.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {
namespace {

// The stored type and element count reported by the library; NC_NAT until they are read.
struct AttributeShape {
    nc_type type = NC_NAT;
    std::size_t length = 0;
};

// Nothing when the attribute does not exist.
Result<std::optional<AttributeShape>> attribute_shape(int group, int varid, const std::string& name) {
    int id = 0;
    // NC_ENOTATT is the only status that means the attribute is absent. Any other failure becomes
    // NetCdf through check_status.
    const int status = locked([&] { return nc_inq_attid(group, varid, name.c_str(), &id); });
    if (status == NC_ENOTATT) return std::optional<AttributeShape>{};
    VORLAN_TRY(check_status(status));
    AttributeShape shape;
    // Type and length are two separate locked calls, so another thread's call may run between
    // them.
    VORLAN_TRY(check_status(locked([&] { return nc_inq_atttype(group, varid, name.c_str(), &shape.type); })));
    VORLAN_TRY(check_status(locked([&] { return nc_inq_attlen(group, varid, name.c_str(), &shape.length); })));
    return std::optional<AttributeShape>(shape);
}

// The attribute's bytes are already held by the library since open, so its
// length needs no bound of our own.
std::optional<std::string> char_value(int group, int varid, const std::string& name, std::size_t length) {
    // The buffer is exactly `length` bytes, since the library writes that many characters and adds
    // no terminator.
    std::string bytes(length, '\0');
    if (locked([&] { return nc_get_att_text(group, varid, name.c_str(), bytes.data()); }) != NC_NOERR)
        return std::nullopt;
    // If there is no zero byte, find returns npos and substr keeps the whole text.
    const std::size_t end = bytes.find('\0');
    return utf8_lossy(std::string_view(bytes).substr(0, end));
}

std::optional<std::string> unsigned_byte_value(int group, int varid, const std::string& name, std::size_t length) {
    // Holds at least one byte, so the library always gets real storage. The text still spans only
    // `length` bytes, so an empty attribute gives an empty string.
    std::vector<unsigned char> bytes(length == 0 ? 1 : length);
    if (locked([&] { return nc_get_att_uchar(group, varid, name.c_str(), bytes.data()); }) != NC_NOERR)
        return std::nullopt;
    // A lone byte is written as a number, so 7 gives "7" rather than a control character.
    if (length == 1) return std::to_string(bytes[0]);
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
}

// Below 2^digits the float converts back without overflow.
template <class Integer>
std::optional<float> exactly_float(Integer value) {
    // The bound is 2^digits: 2^63 for long long and 2^64 for unsigned long long. Below it the cast
    // back is defined.
    const float converted = static_cast<float>(value);
    const float bound = std::ldexp(1.0F, std::numeric_limits<Integer>::digits);
    if (!(converted < bound) || (std::is_signed_v<Integer> && converted < -bound)) return std::nullopt;
    // The value is kept only if it survives the round trip. For example, 16777217 (2^24+1) becomes
    // 16777216.0f, which casts back to a different value, so the result is nothing.
    if (static_cast<Integer>(converted) != value) return std::nullopt;
    return converted;
}

// A NaN fill marks its gates as NaN, as the formats without a stored fill do.
std::optional<float> exactly_float(double value) {
    // NaN is handled first because NaN never compares equal to itself, so the round-trip test
    // below would reject it.
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // A finite double beyond float range would overflow the cast, so it is refused. Infinities
    // pass and round-trip equal.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    const float converted = static_cast<float>(value);
    // A double with no exact float, such as 0.1, comes back different and gives nothing.
    if (static_cast<double>(converted) != value) return std::nullopt;
    return converted;
}

// Every integer type fits one of the two 64-bit reads, and a float a double.
std::optional<float> single_exact_float(int group, int varid, const std::string& name, nc_type type) {
    // Character, string and user-defined types fall to default and give nothing. A failed read
    // breaks out of the switch to nothing as well.
    switch (type) {
    case NC_FLOAT:
    case NC_DOUBLE: {
        double value = 0.0;
        if (locked([&] { return nc_get_att_double(group, varid, name.c_str(), &value); }) != NC_NOERR) break;
        return exactly_float(value);
    }
    case NC_BYTE:
    case NC_UBYTE:
    case NC_SHORT:
    case NC_USHORT:
    case NC_INT:
    case NC_UINT:
    case NC_INT64: {
        long long value = 0;
        if (locked([&] { return nc_get_att_longlong(group, varid, name.c_str(), &value); }) != NC_NOERR) break;
        return exactly_float(value);
    }
    case NC_UINT64: {
        unsigned long long value = 0;
        if (locked([&] { return nc_get_att_ulonglong(group, varid, name.c_str(), &value); }) != NC_NOERR) break;
        return exactly_float(value);
    }
    default:
        break;
    }
    return std::nullopt;
}

}  // namespace

// The attribute's stored type picks the decoder: characters, unsigned bytes, or nothing for
// anything else.
Result<std::optional<std::string>> read_text_attribute(int group, int varid, const std::string& name) {
    VORLAN_TRY_ASSIGN(shape, attribute_shape(group, varid, name));
    if (!shape) return std::optional<std::string>{};
    if (shape->type == NC_CHAR) return char_value(group, varid, name, shape->length);
    if (shape->type == NC_UBYTE) return unsigned_byte_value(group, varid, name, shape->length);
    return std::optional<std::string>{};
}

Result<std::optional<std::string>> read_char_attribute(int group, int varid, const std::string& name) {
    VORLAN_TRY_ASSIGN(shape, attribute_shape(group, varid, name));
    if (!shape || shape->type != NC_CHAR) return std::optional<std::string>{};
    return char_value(group, varid, name, shape->length);
}

Result<std::optional<float>> read_single_float_attribute(int group, int varid, const std::string& name) {
    VORLAN_TRY_ASSIGN(shape, attribute_shape(group, varid, name));
    // The type must be exactly NC_FLOAT with one value, so a double scale_factor gives nothing
    // here.
    if (!shape || shape->type != NC_FLOAT || shape->length != 1) return std::optional<float>{};
    float value = 0.0F;
    // A read that fails after the shape lookup succeeded gives nothing, not an error.
    if (locked([&] { return nc_get_att_float(group, varid, name.c_str(), &value); }) != NC_NOERR)
        return std::optional<float>{};
    return std::optional<float>(value);
}

Result<std::optional<float>> read_single_exact_float_attribute(int group, int varid, const std::string& name) {
    VORLAN_TRY_ASSIGN(shape, attribute_shape(group, varid, name));
    // The length is checked here. The type is checked by single_exact_float's switch.
    if (!shape || shape->length != 1) return std::optional<float>{};
    return single_exact_float(group, varid, name, shape->type);
}

Result<std::optional<std::string>> read_global_text(const NcFile& file, const std::string& name) {
    int group = file.id();
    // The last slash separates the group path from the attribute name: "a/b/units" walks groups a
    // and b, then reads "units".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::size_t from = 0;
        while (from < slash) {
            std::size_t to = name.find('/', from);
            // Clamps each component at the last slash. With "/g/x", the first component is empty
            // and skipped, the next is "g", and the walk stops at from 3.
            if (to == std::string::npos || to > slash) to = slash;
            const std::string component = name.substr(from, to - from);
            from = to + 1;
            // Empty components from leading or doubled slashes are skipped, so "//g/x" also opens
            // only group g.
            if (component.empty()) continue;
            int child = 0;
            const int status = locked([&] { return nc_inq_grp_ncid(group, component.c_str(), &child); });
            // A missing group gives nothing. Any other lookup failure is NetCdf.
            if (status == NC_ENOGRP) return std::optional<std::string>{};
            VORLAN_TRY(check_status(status));
            group = child;
        }
    }
    const std::string attribute = slash == std::string::npos ? name : name.substr(slash + 1);
    return read_text_attribute(group, NC_GLOBAL, attribute);
}

}  // namespace vorlan::cfradial1

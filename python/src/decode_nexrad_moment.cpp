// decode_nexrad_record_moment and decode_nexrad_sweep_moment: one moment of a
// decompressed record or of a compressed sweep span as raw uint8/uint16 words.
#include <optional>
#include <variant>

#include "backends/nexrad/demux/record.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "converters.hpp"
#include "error_mapping.hpp"
#include "gil_release.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "moment_arguments.hpp"
#include "moment_request.hpp"
#include "numpy_arrays.hpp"

namespace vorlan::py {
namespace {

using nexrad::demux::MomentRequest;
using nexrad::demux::OutputWords;

struct DecodeArguments {
    ByteArgument input;
    MomentRequest request;
    // The record function has no sort_by_azimuth parameter, so it always keeps false.
    bool sort_by_azimuth = false;
};

// Converts the arguments in parameter order (input, moment, out_shape, dtype,
// fill_value, scale, offset[, sort_by_azimuth]), then checks the request
// that needs Python. Nothing, with the exception set, on failure.
std::optional<DecodeArguments> convert_arguments(BoundArguments arguments, const char* input_name) {
    auto input = noted(input_name, ByteArgument::convert, arguments[0]);
    if (!input) return std::nullopt;
    auto moment = noted("moment", convert_text, arguments[1]);
    if (!moment) return std::nullopt;
    auto shape = noted("out_shape", extract_out_shape, arguments[2]);
    if (!shape) return std::nullopt;
    // When fill_value is omitted, it is 0.
    std::uint16_t fill_value = 0;
    if (arguments[4] != nullptr) {
        auto fill = noted("fill_value", convert_integer<std::uint16_t>, arguments[4]);
        if (!fill) return std::nullopt;
        fill_value = *fill;
    }
    auto scale = noted("scale", convert_optional_float32, arguments[5]);
    if (!scale) return std::nullopt;
    auto offset = noted("offset", convert_optional_float32, arguments[6]);
    if (!offset) return std::nullopt;
    bool sort_by_azimuth = false;
    // The record signature has only seven parameters, so index 7 exists only for the sweep
    // function.
    if (arguments.size() > 7 && arguments[7] != nullptr) {
        auto flag = noted("sort_by_azimuth", convert_bool, arguments[7]);
        if (!flag) return std::nullopt;
        sort_by_azimuth = *flag;
    }
    // dtype is passed as the raw object and parsed last. Errors in the other arguments are
    // therefore reported first.
    auto request = parse_moment_request(*moment, shape->first, shape->second, arguments[3], *scale, *offset, fill_value);
    if (!request) return std::nullopt;
    // The input is moved into the result, so the bytes the decode reads stay owned by
    // DecodeArguments for the whole call.
    return DecodeArguments{std::move(*input), *request, sort_by_azimuth};
}

// The words as a rows x gates NumPy array over their own memory (no copy).
PyObject* words_to_array(OutputWords& words) {
    // A width of 8 gives a uint8 array; any other width gives a uint16 array.
    if (words.width() == 8) return array_over_grid(words.as<std::uint8_t>());
    return array_over_grid(words.as<std::uint16_t>());
}

// Converts, decodes without the interpreter lock, and builds the array once
// the lock is back.
template <class Decode>
PyObject* decode_moment(BoundArguments arguments, const char* input_name, Decode&& decode) {
    auto converted = convert_arguments(arguments, input_name);
    if (!converted) return nullptr;
    // This is an immediately invoked lambda, so the lock is released only while validating and
    // decoding. GilRelease re-takes it before any error is raised or array built.
    auto words = [&]() -> Result<OutputWords> {
        GilRelease unlocked;
        // out_shape is checked here, without the lock, before the decode callback runs.
        VORLAN_TRY(nexrad::demux::validate_out_shape(converted->request));
        return decode(*converted);
    }();
    // Through the PerMoment row, MomentEncoding errors raise the module's own exception type and
    // Unsupported raises ValueError. Any other kind raises RuntimeError with an empty prefix.
    if (!words) return raise_radar_error(ErrorMapping::PerMoment, words.error());
    return words_to_array(*words);
}

constexpr const char* RECORD_PARAMETERS[] = {"record", "moment", "out_shape", "dtype", "fill_value", "scale", "offset"};
// The first four parameters need a value, while fill_value, scale and offset reach
// convert_arguments as null when omitted.
constexpr Signature RECORD_SIGNATURE{"decode_nexrad_record_moment", RECORD_PARAMETERS, 4};

PyObject* decode_nexrad_record_moment(PyObject*, BoundArguments arguments) {
    return decode_moment(arguments, "record", [](const DecodeArguments& a) {
        return nexrad::demux::decode_record_moment(a.request, a.input.bytes());
    });
}

constexpr const char* SWEEP_PARAMETERS[] = {"span",       "moment", "out_shape", "dtype",
                                            "fill_value", "scale",  "offset",    "sort_by_azimuth"};
// This uses the same split as the record signature, with sort_by_azimuth as an eighth optional
// parameter.
constexpr Signature SWEEP_SIGNATURE{"decode_nexrad_sweep_moment", SWEEP_PARAMETERS, 4};

PyObject* decode_nexrad_sweep_moment(PyObject*, BoundArguments arguments) {
    return decode_moment(arguments, "span", [](const DecodeArguments& a) {
        return nexrad::demux::decode_sweep_moment(a.request, a.sort_by_azimuth, a.input.bytes());
    });
}

}  // namespace

PyMethodDef DECODE_NEXRAD_RECORD_MOMENT_FUNCTION = module_function<RECORD_SIGNATURE, decode_nexrad_record_moment>(
    "decode_nexrad_record_moment(record, moment, out_shape, dtype, fill_value=0, scale=None, offset=None)\n--\n\n"
    "One moment of one decompressed NEXRAD Level II LDM record (its message stream, without the control word) "
    "as a 2-D uint8 or uint16 array of raw words shaped `out_shape` (rays, gates), one row per MSG_31 radial; "
    "rows without the moment hold `fill_value`. With `scale` and `offset` the words are remapped exactly onto "
    "that grid (physical = (raw - offset) / scale), or MomentEncodingError says why they cannot be. Runs without "
    "the interpreter lock.");

PyMethodDef DECODE_NEXRAD_SWEEP_MOMENT_FUNCTION = module_function<SWEEP_SIGNATURE, decode_nexrad_sweep_moment>(
    "decode_nexrad_sweep_moment(span, moment, out_shape, dtype, fill_value=0, scale=None, offset=None, "
    "sort_by_azimuth=False)\n--\n\n"
    "One moment of a span of compressed NEXRAD Level II LDM records (typically one sweep's real-time chunks "
    "joined) as a 2-D uint8 or uint16 array of raw words shaped `out_shape`: the MSG_31 radials in record order, "
    "or stably by azimuth with `sort_by_azimuth`, then rows of `fill_value`. Records are decompressed in "
    "parallel without the interpreter lock. `scale` and `offset` remap exactly as for "
    "decode_nexrad_record_moment.");

}  // namespace vorlan::py

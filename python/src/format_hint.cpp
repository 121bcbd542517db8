// The hint table: which function reads what, and how each input is named.
#include "format_hint.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "backends/cfradial1/nc_file.hpp"
#include "backends/common/sniff.hpp"
#include "backends/common/unwrapped_head.hpp"
#include "backends/registry.hpp"
#include "util/read_file.hpp"

namespace vorlan::py {
namespace {

using namespace std::string_view_literals;
using backends::common::Compression;
using backends::common::SNIFF_HEAD_BYTES;
using backends::common::SniffSpec;

enum class Operation : std::uint8_t { Read, Scan };
enum class Form : std::uint8_t { Path, Bytes, Chunks };

struct Function {
    std::string_view name;
    std::string_view format;  // the Backend::name of the format it reads
    Operation operation;
    Form form;
};

constexpr Function FUNCTIONS[] = {
    {"read_nexrad", "nexrad_level2", Operation::Read, Form::Path},
    {"scan_nexrad", "nexrad_level2", Operation::Scan, Form::Path},
    {"read_nexrad_bytes", "nexrad_level2", Operation::Read, Form::Bytes},
    {"scan_nexrad_bytes", "nexrad_level2", Operation::Scan, Form::Bytes},
    {"read_nexrad_chunks", "nexrad_level2", Operation::Read, Form::Chunks},
    {"scan_nexrad_chunks", "nexrad_level2", Operation::Scan, Form::Chunks},
    {"read_sigmet", "sigmet", Operation::Read, Form::Path},
    {"scan_sigmet", "sigmet", Operation::Scan, Form::Path},
    {"read_sigmet_bytes", "sigmet", Operation::Read, Form::Bytes},
    {"read_cfradial1", "cfradial1", Operation::Read, Form::Path},
    {"scan_cfradial1", "cfradial1", Operation::Scan, Form::Path},
};

// The Level II and SIGMET readers refuse at their first record whatever
// their sniffers do not recognise.
bool any_error(const RadarError&) { return true; }

struct Format {
    std::string_view format;  // Backend::name
    std::string_view what;    // after "a "
    // Whether a failed read of this format, of an input no sniffer
    // recognises, stopped at the input's start (null: no function reads it).
    bool (*refused_at_start)(const RadarError& error);
};

const Format FORMATS[] = {
    {"cfradial1", "netCDF file", cfradial1::is_unknown_format},
    {"nexrad_level2", "NEXRAD Level II file", any_error},
    {"sigmet", "SIGMET file", any_error},
    {"nexrad_level3", "NEXRAD Level III product", nullptr},
};

constexpr std::string_view NO_KNOWN_FORMAT =
    "the input is in none of the formats this module reads (NEXRAD Level II, SIGMET, CfRadial1)";

// Whole-file compression, which no reader unwraps; checked before the
// sniffers, since the Level II one claims every gzip file.
struct Wrapper {
    SniffSpec signature;
    Compression compression;
    std::string_view what;
    std::string_view module;  // the Python module that unwraps it
};

constexpr std::string_view GZIP_MAGIC[] = {"\x1f\x8b"sv};
constexpr std::string_view BZIP2_MAGIC[] = {"BZh"sv};
const Wrapper WRAPPERS[] = {
    {{{}, GZIP_MAGIC}, Compression::Gzip, "gzip-compressed", "gzip"},
    {{{}, BZIP2_MAGIC}, Compression::Bzip2, "bzip2-compressed", "bz2"},
};

const Function& function_named(std::string_view name) {
    const auto* found = std::find_if(std::begin(FUNCTIONS), std::end(FUNCTIONS),
                                     [&](const Function& function) { return function.name == name; });
    if (found == std::end(FUNCTIONS)) throw InternalFault("format hint for a function missing from its table");
    return *found;
}

const Format& format_named(std::string_view name) {
    for (const Format& format : FORMATS)
        if (format.format == name) return format;
    throw InternalFault("format hint for a backend missing from its table");
}

const Wrapper* wrapper_of(std::span<const std::byte> head) {
    for (const Wrapper& wrapper : WRAPPERS)
        if (backends::common::head_matches(head, wrapper.signature)) return &wrapper;
    return nullptr;
}

// The format the sniffers recognise in an unwrapped head.
std::optional<std::string_view> format_of(std::span<const std::byte> head) {
    if (wrapper_of(head) != nullptr) return std::nullopt;
    auto backend = backends::auto_backend_for_bytes(head);
    if (!backend) return std::nullopt;
    return (*backend)->name();
}

const Function* find_function(std::string_view format, Operation operation, Form form) {
    for (const Function& function : FUNCTIONS)
        if (function.format == format && function.operation == operation && function.form == form) return &function;
    return nullptr;
}

// The same operation on that form, else the read (no SIGMET bytes scan).
const Function* nearest_function(std::string_view format, Operation operation, Form form) {
    if (const Function* function = find_function(format, operation, form)) return function;
    return find_function(format, Operation::Read, form);
}

// `reader` called on what `module` unwraps.
std::string unwrapped_call(const Function& reader, std::string_view module) {
    const std::string decompress = std::string(module) + ".decompress";
    if (reader.form == Form::Chunks)
        return std::string(reader.name) + "([" + decompress + "(chunk) for chunk in chunks])";
    return std::string(reader.name) + "(" + decompress + "(data))";
}

// For a compressed input whose inside is of no known format.
std::string unwrap_advice(const Function& failed, std::string_view module) {
    if (failed.form == Form::Chunks) return "unwrap each chunk first, e.g. " + unwrapped_call(failed, module);
    if (const Function* twin = nearest_function(failed.format, failed.operation, Form::Bytes))
        return "unwrap it first, e.g. " + unwrapped_call(*twin, module);
    return "unwrap it into a file first";
}

// For a compressed input holding `format`.
std::string unwrapped_advice(const Function& failed, std::string_view format, std::string_view module) {
    if (failed.form == Form::Chunks && format == failed.format) return "use " + unwrapped_call(failed, module);
    if (const Function* reader = nearest_function(format, failed.operation, Form::Bytes))
        return "use " + unwrapped_call(*reader, module);
    if (const Function* reader = nearest_function(format, failed.operation, Form::Path))
        return "unwrap it into a file and use " + std::string(reader->name);
    return "no function reads it";
}

std::string format_advice(const Function& failed, std::string_view format) {
    const Form form = failed.form == Form::Path ? Form::Path : Form::Bytes;
    if (const Function* other = nearest_function(format, failed.operation, form))
        return "use " + std::string(other->name);
    if (const Function* other = find_function(format, failed.operation, Form::Path))
        return "save it to a file and use " + std::string(other->name);
    return "no function reads it";
}

std::string compressed_hint(const Function& failed, const Wrapper& wrapper, std::span<const std::byte> input) {
    std::array<std::byte, SNIFF_HEAD_BYTES> inside{};
    const std::size_t size = backends::common::unwrap_head(wrapper.compression, input, inside);
    const auto format = format_of(std::span<const std::byte>(inside.data(), size));
    if (!format) return "the input is " + std::string(wrapper.what) + ": " + unwrap_advice(failed, wrapper.module);
    return "the input is a " + std::string(wrapper.what) + " " + std::string(format_named(*format).what) + ": " +
           unwrapped_advice(failed, *format, wrapper.module);
}

// Empty when the head shows nothing but the function's own format, or when
// the read may have failed past a start no sniffer knows.
std::string hint(const Function& failed, std::span<const std::byte> head, const RadarError& error) {
    if (head.empty()) return "the input is empty";
    if (const Wrapper* wrapper = wrapper_of(head)) return compressed_hint(failed, *wrapper, head);
    if (const auto format = format_of(head)) {
        if (*format == failed.format) return {};
        return "the input is a " + std::string(format_named(*format).what) + ": " + format_advice(failed, *format);
    }
    if (format_named(failed.format).refused_at_start(error)) return std::string(NO_KNOWN_FORMAT);
    return {};
}

// The first bytes of `data`: SNIFF_HEAD_BYTES, or as many as a compressed
// head may need to show what is inside.
std::vector<std::byte> head_of(std::span<const std::byte> data) {
    const auto first = [&](std::size_t limit) {
        return std::vector<std::byte>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(limit, data.size())));
    };
    std::vector<std::byte> head = first(SNIFF_HEAD_BYTES);
    if (wrapper_of(head) != nullptr) head = first(backends::common::MAX_UNWRAPPED_HEAD_INPUT);
    return head;
}

// The same for a file, read only now that its read has failed; nothing when
// it cannot be read.
std::optional<std::vector<std::byte>> file_head(const std::string& path) {
    auto head = read_file_prefix(path, SNIFF_HEAD_BYTES);
    if (head && wrapper_of(*head) != nullptr) head = read_file_prefix(path, backends::common::MAX_UNWRAPPED_HEAD_INPUT);
    if (!head) return std::nullopt;
    return std::move(head).value();
}

}  // namespace

GivenInput GivenInput::file(std::string_view function, const std::string& path) {
    GivenInput input(function);
    input.path_ = &path;
    return input;
}

GivenInput GivenInput::bytes(std::string_view function, std::span<const std::byte> data) {
    GivenInput input(function);
    input.head_ = head_of(data);
    return input;
}

GivenInput GivenInput::chunks(std::string_view function, const nexrad::ChunkJoiner& chunks) {
    GivenInput input = bytes(function, chunks.joined());
    input.no_chunks_ = chunks.chunk_count() == 0;
    return input;
}

RadarError GivenInput::named(RadarError error) const {
    if (no_chunks_) return error;
    std::optional<std::vector<std::byte>> read_head;
    if (path_ != nullptr) {
        read_head = file_head(*path_);
        if (!read_head) return error;
    }
    const std::vector<std::byte>& head = read_head ? *read_head : head_;
    const std::string text = hint(function_named(function_), head, error);
    if (!text.empty()) error.text += "; " + text;
    return error;
}

}  // namespace vorlan::py

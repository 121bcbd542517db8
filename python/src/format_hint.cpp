// The hint table: which function reads what, and how each format is named.
#include "format_hint.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backends/registry.hpp"

namespace vorlan::py {
namespace {

using namespace std::string_view_literals;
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

struct FormatName {
    std::string_view format;  // Backend::name
    std::string_view what;
};

constexpr FormatName FORMAT_NAMES[] = {
    {"cfradial1", "a netCDF file"},
    {"nexrad_level2", "a NEXRAD Level II file"},
    {"sigmet", "a SIGMET file"},
    {"nexrad_level3", "a NEXRAD Level III product"},
};

// Whole-file compression, which no reader unwraps; checked before the
// sniffers, since the Level II one claims every gzip file.
struct Wrapper {
    SniffSpec signature;
    std::string_view what;
    std::string_view module;  // the Python module that unwraps it
};

constexpr std::string_view GZIP_MAGIC[] = {"\x1f\x8b"sv};
constexpr std::string_view BZIP2_MAGIC[] = {"BZh"sv};
const Wrapper WRAPPERS[] = {
    {{{}, GZIP_MAGIC}, "gzip-compressed", "gzip"},
    {{{}, BZIP2_MAGIC}, "bzip2-compressed", "bz2"},
};

const Function& function_named(std::string_view name) {
    const auto* found = std::find_if(std::begin(FUNCTIONS), std::end(FUNCTIONS),
                                     [&](const Function& function) { return function.name == name; });
    if (found == std::end(FUNCTIONS)) throw InternalFault("format hint for a function missing from its table");
    return *found;
}

std::string_view what_is(std::string_view format) {
    for (const FormatName& name : FORMAT_NAMES)
        if (name.format == format) return name.what;
    throw InternalFault("format hint for a backend missing from its table");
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

std::string unwrap_advice(const Function& failed, std::string_view module) {
    const std::string decompress = std::string(module) + ".decompress";
    if (failed.form == Form::Chunks)
        return "unwrap each chunk first, e.g. " + std::string(failed.name) + "([" + decompress +
               "(chunk) for chunk in chunks])";
    if (const Function* twin = nearest_function(failed.format, failed.operation, Form::Bytes))
        return "unwrap it first, e.g. " + std::string(twin->name) + "(" + decompress + "(data))";
    return "unwrap it into a file first";
}

std::string format_advice(const Function& failed, std::string_view format) {
    const Form form = failed.form == Form::Path ? Form::Path : Form::Bytes;
    if (const Function* other = nearest_function(format, failed.operation, form))
        return "use " + std::string(other->name);
    if (const Function* other = find_function(format, failed.operation, Form::Path))
        return "save it to a file and use " + std::string(other->name);
    return "no function reads it";
}

// Empty when the head shows nothing but the function's own format (or
// nothing known).
std::string hint(const Function& failed, std::span<const std::byte> head) {
    for (const Wrapper& wrapper : WRAPPERS) {
        if (backends::common::head_matches(head, wrapper.signature))
            return "the input is " + std::string(wrapper.what) + ": " + unwrap_advice(failed, wrapper.module);
    }
    auto backend = backends::auto_backend_for_bytes(head);
    if (!backend) return {};
    const std::string_view format = (*backend)->name();
    if (format == failed.format) return {};
    return "the input is " + std::string(what_is(format)) + ": " + format_advice(failed, format);
}

}  // namespace

GivenInput GivenInput::file(std::string_view function, const std::string& path) {
    GivenInput input(function);
    input.path_ = &path;
    return input;
}

GivenInput GivenInput::bytes(std::string_view function, std::span<const std::byte> data) {
    GivenInput input(function);
    input.copy_head(data);
    return input;
}

GivenInput GivenInput::chunks(std::string_view function, std::span<const std::vector<std::byte>> chunks) {
    GivenInput input(function);
    for (const auto& chunk : chunks) input.copy_head(chunk);
    return input;
}

void GivenInput::copy_head(std::span<const std::byte> data) {
    const std::size_t count = std::min(data.size(), head_.size() - head_size_);
    if (count != 0) std::memcpy(head_.data() + head_size_, data.data(), count);
    head_size_ += count;
}

RadarError GivenInput::named(RadarError error) const {
    std::array<std::byte, backends::common::SNIFF_HEAD_BYTES> head = head_;
    std::size_t head_size = head_size_;
    if (path_ != nullptr) {
        const auto got = backends::common::read_file_head(*path_, head);
        if (!got) return error;
        head_size = *got;
    }
    const std::string text = hint(function_named(function_), std::span<const std::byte>(head.data(), head_size));
    if (!text.empty()) error.text += "; " + text;
    return error;
}

}  // namespace vorlan::py

// The one error kind of the library and the Result type that carries it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace vorlan {

// Variant order is fixed: the binding layer maps kinds to Python exceptions.
enum class ErrorKind : std::uint8_t {
    Io,
    NetCdf,
    InvalidFormat,
    MissingAttribute,
    MissingVariable,
    InvalidSweepIndex,
    DataConversion,
    MalformedRecord,
    Decode,
    MomentEncoding,
    Unsupported,
    Dealiasing,
};

// A failure as a plain value. `text` is the payload text (for Io the I/O
// error's own text); `number` is the sweep index of InvalidSweepIndex and the
// byte offset of MalformedRecord, unused otherwise.
struct RadarError {
    ErrorKind kind;
    std::string text;
    std::uint64_t number = 0;

    // "<system message> (os error N)" for an errno value.
    static RadarError from_errno(int error_number);
    static RadarError io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
    static RadarError net_cdf(std::string text) { return {ErrorKind::NetCdf, std::move(text)}; }
    static RadarError invalid_format(std::string text) { return {ErrorKind::InvalidFormat, std::move(text)}; }
    static RadarError missing_attribute(std::string text) { return {ErrorKind::MissingAttribute, std::move(text)}; }
    static RadarError missing_variable(std::string text) { return {ErrorKind::MissingVariable, std::move(text)}; }
    static RadarError invalid_sweep_index(std::uint64_t index) { return {ErrorKind::InvalidSweepIndex, {}, index}; }
    static RadarError data_conversion(std::string text) { return {ErrorKind::DataConversion, std::move(text)}; }
    static RadarError malformed_record(std::uint64_t offset, std::string text) {
        return {ErrorKind::MalformedRecord, std::move(text), offset};
    }
    static RadarError decode(std::string text) { return {ErrorKind::Decode, std::move(text)}; }
    static RadarError moment_encoding(std::string text) { return {ErrorKind::MomentEncoding, std::move(text)}; }
    static RadarError unsupported(std::string text) { return {ErrorKind::Unsupported, std::move(text)}; }
    static RadarError dealiasing(std::string text) { return {ErrorKind::Dealiasing, std::move(text)}; }

    // The only textual form: variant prefix followed by the payload text.
    std::string display() const;
};

// A broken internal invariant. Thrown inside the core, caught at the binding
// boundary and raised there as the module's internal-fault exception; never
// thrown for bad input.
class InternalFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Value or error; `std::expected` needs C++23 on GCC 12.
template <class T, class E = RadarError>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const noexcept { return state_.index() == 0; }
    bool ok() const noexcept { return state_.index() == 0; }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> state_;
};

struct Ok {};

// Success carries nothing.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Ok) {}
    Result(E error) : error_(std::move(error)) {}

    explicit operator bool() const noexcept { return !error_.has_value(); }
    bool ok() const noexcept { return !error_.has_value(); }
    E& error() & { return *error_; }
    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
    std::optional<E> error_;
};

}  // namespace vorlan

// Evaluates a Result expression; on failure returns its error from the
// enclosing function, otherwise binds the value to `name`.
#define VORLAN_CONCAT_INNER(a, b) a##b
#define VORLAN_CONCAT(a, b) VORLAN_CONCAT_INNER(a, b)
#define VORLAN_TRY_ASSIGN(name, expr)                                  \
    auto VORLAN_CONCAT(vorlan_result_, __LINE__) = (expr);             \
    if (!VORLAN_CONCAT(vorlan_result_, __LINE__))                      \
        return std::move(VORLAN_CONCAT(vorlan_result_, __LINE__)).error(); \
    auto name = std::move(VORLAN_CONCAT(vorlan_result_, __LINE__)).value()
// The same for a Result<void>.
#define VORLAN_TRY(expr)                                               \
    do {                                                               \
        auto vorlan_status_ = (expr);                                  \
        if (!vorlan_status_) return std::move(vorlan_status_).error(); \
    } while (0)

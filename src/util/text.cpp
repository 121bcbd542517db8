/*
 * Writes numbers, shapes and strings for message texts. format_float and format_double share
 * format_shortest, which takes std::to_chars' shortest scientific digits and moves the decimal
 * point into positional form. quoted walks its input with decode_utf8, escaping by code point
 * where the bytes decode and by single byte where they do not.
 */
#include "text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace vorlan {
namespace {

// Rewrites to_chars' shortest scientific form "-d.ddde-XX" into positional
// notation with the same digits.
template <class F>
std::string format_shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = scientific.front() == '-';
    // The digits are the mantissa with sign and point dropped: 123.456f gives "1.23456e+02",
    // digits "123456" and exponent 2.
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    const std::string_view exponent_text = scientific.substr(e + 1);
    const char* exponent_begin = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
    // from_chars does not accept a leading '+', so it is skipped first; a '-' is parsed as part of
    // the exponent.
    std::from_chars(exponent_begin, exponent_text.data() + exponent_text.size(), exponent);

    std::string out = negative ? "-" : "";
    const auto count = static_cast<int>(digits.size());
    // With a negative exponent, 1e-7 has digits "1" and exponent -7, so six zeros follow "0.".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (count <= exponent + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        // Otherwise the point goes after exponent + 1 digits: "123456" with exponent 2 gives
        // "123.456".
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

// Length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when the first byte does not start one.
std::size_t decode_utf8(std::string_view text, char32_t& code_point) {
    // Requires a non-empty text; quoted calls it only while its text is not empty.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx and adds its low six bits. C0 80 decodes to 0,
        // below the two-byte minimum 0x80, so it is rejected.
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
    return length;
}

bool is_unprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

void append_hex_escape(std::string& out, char kind, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\%c{%x}", kind, value);
    out += buffer;
}

}  // namespace

std::string format_float(float value) { return format_shortest(value); }
std::string format_double(double value) { return format_shortest(value); }

std::string format_shape(std::uint64_t a, std::uint64_t b) {
    std::string out = "(";
    out += std::to_string(a);
    out += ", ";
    out += std::to_string(b);
    out += ')';
    return out;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = decode_utf8(text, c);
        if (length == 0) {
            // An undecodable byte is escaped alone and the scan resumes at the next byte, so each
            // byte of a bad sequence gets its own escape.
            append_hex_escape(out, 'x', static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (is_unprintable(c)) {
                    append_hex_escape(out, 'u', static_cast<unsigned>(c));
                } else {
                    // Printable code points copy their original bytes, leaving multibyte UTF-8 as
                    // it was.
                    out.append(text.substr(0, length));
                }
        }
        text.remove_prefix(length);
    }
    out += '"';
    return out;
}

}  // namespace vorlan

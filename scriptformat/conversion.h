#pragma once
// Whole-number conversion shared by the generator and the script editor, and the
// error that every text conversion of both programs reports. The error carries the
// exact text the user sees in the program's error box.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// Strict whole-number conversion: optional leading spaces, an optional '+' or '-',
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow and the value must fit in a signed 32-bit integer; any other
// text, an empty one included, throws "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The message of a failed whole-number conversion of `text`.
std::string invalidIntegerMessage(std::string_view text);

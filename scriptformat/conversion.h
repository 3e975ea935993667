#pragma once
// Whole-number conversion shared by the generator and the script editor, and the
// error that every text conversion of both programs reports. The error carries the
// exact text the user sees in the program's error box.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel::script {

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// How far a text follows the whole-number syntax: optional leading spaces, an
// optional '+' or '-', then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X". Digits are read until one does not fit the syntax or would take
// the value beyond the signed 32-bit range (-2^31 for a negative number).
struct IntegerScan {
    std::size_t digitsBegin = 0; // position of the first digit
    std::size_t end = 0;         // position of the first character not read
    bool negative = false;       // a '-' came before the digits
    std::int64_t magnitude = 0;  // value of the digits read, without the sign
    std::int64_t beforeLast = 0; // value of the digits read before the last one
};
IntegerScan scanInteger(std::string_view text);

// Strict whole-number conversion: optional leading spaces, an optional '+' or '-',
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow and the value must fit in a signed 32-bit integer; any other
// text, an empty one included, throws "'<text>' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

// The message of a failed whole-number conversion of `text`.
std::string invalidIntegerMessage(std::string_view text);

} // namespace varnel::script

/*
 * Reads whole numbers in two layers: scanInteger walks the text and records how far it got without
 * throwing, and strToInt accepts that scan only if it covered the whole text.
 */
#include "scriptformat/conversion.h"

namespace varnel::script {

namespace {

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string invalidIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

IntegerScan scanInteger(std::string_view text)
{
    IntegerScan scan;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        scan.negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    scan.digitsBegin = i;

    // The magnitude is kept in 64 bits; the limit leaves room for -2^31.
    const std::int64_t limit = scan.negative ? 2147483648LL : 2147483647LL;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], hex);
        if (digit < 0)
            break;
        const std::int64_t next = scan.magnitude * (hex ? 16 : 10) + digit;
        // A digit that would pass the limit is left unread. For "2147483648" the scan stops with
        // magnitude 214748364 and end 9 of 10, so strToInt rejects it; with a '-' in front all ten
        // digits are read.
        if (next > limit)
            break;
        scan.beforeLast = scan.magnitude;
        scan.magnitude = next;
    }
    scan.end = i;
    return scan;
}

std::int32_t strToInt(std::string_view text)
{
    const IntegerScan scan = scanInteger(text);
    // The second test catches texts without digits, such as "", "-" or "0x", where the scan
    // reaches the end having read no number.
    if (scan.end != text.size() || scan.end == scan.digitsBegin)
        throw ConversionError(invalidIntegerMessage(text));
    // Negating in 64 bits lets 2147483648 become -2147483648 before the cast.
    return static_cast<std::int32_t>(scan.negative ? -scan.magnitude : scan.magnitude);
}

} // namespace varnel::script

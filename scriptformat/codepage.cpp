/*
 * Converts text between Windows-1252 and UTF-8, one character at a time through a code point.
 * Bytes 0x80 to 0x9F go through a table, searched in reverse on the way back; the other bytes
 * equal their code points. Every byte string survives the trip to UTF-8 and back, whereas
 * characters without a Windows-1252 byte and malformed UTF-8 become '?'. Neither direction reports
 * an error.
 */
#include "scriptformat/codepage.h"

#include <array>
#include <cstdint>

namespace varnel::script {

namespace {

// Characters of the bytes 0x80 to 0x9F. The undefined bytes map to the control
// character of the same number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed, as no character passed in exceeds U+FFFF. U+20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char windows1252Byte(char32_t c)
{
    // U+0080 to U+009F are left to the table: U+0081 is found there and keeps its number, but
    // U+0080 is not, since byte 0x80 stands for U+20AC, and so gives '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes one UTF-8 character at `text[pos]`. Returns its length and sets `c`; on a
// malformed sequence returns the length of its longest valid beginning (at least 1)
// and sets `c` to U+FFFD, which Windows-1252 cannot hold.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& c)
{
    // The caller must keep `pos` inside the text; only the following bytes are checked against its
    // end.
    const auto lead = static_cast<std::uint8_t>(text[pos]);
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        // Continuation bytes without a lead, the overlong leads C0 and C1, and F5 to FF are each
        // consumed alone.
        c = 0xFFFD;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            c = 0xFFFD;
            return i;
        }
        const auto byte = static_cast<std::uint8_t>(text[pos + i]);
        // The narrowed limits apply to the second byte only. E0 80 fails here at i = 1, so the 80
        // is decoded again as a stray byte.
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max) {
            c = 0xFFFD;
            // The offending byte is not consumed: E2 82 41 returns 2, and the 41 is then read as
            // 'A', giving "?A".
            return i;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    return length;
}

} // namespace

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // char may be signed, so the byte is made unsigned before it is compared and used as an
        // index.
        const auto byte = static_cast<std::uint8_t>(ch);
        if (byte >= 0x80 && byte <= 0x9F)
            appendUtf8(out, kHighControls[byte - 0x80]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

std::string utf8ToWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        // At least one byte is consumed per round, so the loop ends and the output is never longer
        // than the input.
        pos += decodeUtf8(text, pos, c);
        out += windows1252Byte(c);
    }
    return out;
}

} // namespace varnel::script

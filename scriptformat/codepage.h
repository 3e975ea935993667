#pragma once
// Conversion between the programs' internal text and the 8-bit code page of their text
// files. Both programs hold text as UTF-8 in std::string; script files are Windows-1252
// on every platform, so that a file moves between systems unchanged.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) read
// as the control characters of the same number (U+0081 ...) and are written back as the
// same bytes, so that every byte survives a read and a write.

#include <string>
#include <string_view>

namespace varnel::script {

// Windows-1252 bytes to UTF-8. Never fails.
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252 bytes. A character that Windows-1252 cannot hold, and each
// malformed UTF-8 sequence, becomes "?". Never fails.
std::string utf8ToWindows1252(std::string_view text);

} // namespace varnel::script

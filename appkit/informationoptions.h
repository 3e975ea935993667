#pragma once
// --help and --version of a program. They are answered before the QApplication exists,
// so that they work in a terminal without a desktop (and for the manual pages, which are
// made from them at build time).

#include <optional>
#include <string_view>

namespace varnel::appkit {

// When the first parameter is exactly "--help" or "--version": prints `usage`, or
// `versionLine` and a line break, on standard output and gives the exit status 0.
// Otherwise nothing: the parameters are the program's ordinary command line (a file
// named like an option is taken as ./--help).
std::optional<int> answerInformationOption(int argc, char** argv, std::string_view usage,
                                           std::string_view versionLine);

} // namespace varnel::appkit

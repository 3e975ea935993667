#pragma once
// --help and --version of the editor. They are answered before the QApplication
// exists, so that they work in a terminal without a desktop (and for the manual page,
// which is made from them at build time).

#include <optional>

namespace varnel::editor {

// When the first parameter is exactly "--help" or "--version": prints the answer on
// standard output and gives the exit status. Otherwise nothing: the parameters are the
// script path of the ordinary command line (a script named like an option is opened
// as ./--help).
std::optional<int> answerInformationOption(int argc, char** argv);

} // namespace varnel::editor

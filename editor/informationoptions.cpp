/*
 * Hands the editor's usage text and version line to the shared appkit function and passes its
 * result back unchanged; a status tells main to return before any QApplication is made.
 */
#include "editor/informationoptions.h"

#include "appkit/informationoptions.h"

#include <string_view>

namespace varnel::editor {

namespace {

constexpr std::string_view kUsage =
    R"(Usage: Varnel_Quillpad [SCRIPT]
  or:  Varnel_Quillpad --help | --version

Varnel Script Editor: composes tone scripts (*.vns) for the Varnel Generator,
one script line per tab, and saves them in the format that the generator plays.

SCRIPT is a tone script (*.vns) to open at start. All parameters together are
taken as one path, joined by single spaces, so a path with spaces needs no
quotes.

Options:
  --help     show this help and exit
  --version  show the version and exit
)";

} // namespace

std::optional<int> answerInformationOption(int argc, char** argv)
{
    // The adjacent literals are joined at compile time, so VARNEL_VERSION has to expand to a
    // string literal.
    return appkit::answerInformationOption(argc, argv, kUsage,
                                           "Varnel_Quillpad (Varnel Generator) " VARNEL_VERSION);
}

} // namespace varnel::editor

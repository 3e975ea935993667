/*
 * Answers --help and --version before the program builds a window: the usage text and a version
 * line composed from the shell's constants go to the shared helper in appkit, whose result the
 * caller takes as an exit status or, when empty, as leave to go on.
 */
#include "generator/app/informationoptions.h"

#include "appkit/informationoptions.h"
#include "generator/shell/version.h"

#include <string>
#include <string_view>

namespace varnel::app {

namespace {

// A raw string, so line breaks and indentation stay as typed. The exit statuses and file rules it
// promises are kept by code elsewhere, so a change there has to be repeated here.
constexpr std::string_view kUsage =
    R"(Usage: Varnelsig [FILE]
  or:  Varnelsig --remote [PORT]
  or:  Varnelsig --help | --version

Varnel Generator, a sound-card signal generator: plays constant tones and
frequency sweeps (sine, square or triangle wave, pulsed or continuous) on an
audio output device, with memory presets, tone settings files, tone scripts and
a frequency slider.

FILE is opened when it names an existing file whose name ends in exactly "vns"
or "vnp", in lower case; any other parameter is ignored and the generator
starts normally, and further parameters are never looked at. Without a display
(QT_QPA_PLATFORM=offscreen) a FILE that ends in "vns" in any letter case but
names no such script is reported on stderr, with exit status 1.
  *.vns      a tone script: it is played without showing the main window, and
             the generator then ends (exit status 0 after its end line, 1 after
             an invalid line or an error)
  *.vnp      tone settings: its four memory presets are loaded at start

Options:
  --remote [PORT]  accept SCPI commands from programs on this computer, on PORT
             of 127.0.0.1 and ::1 (the port of Tools > Remote Control, 5025
             unless changed), for this run; works without a display too
  --help     show this help and exit
  --version  show the version and exit
)";

} // namespace

std::optional<int> answerInformationOption(int argc, char** argv)
{
    // Only string conversions, which need no application object: main calls this before it creates
    // QApplication.
    const std::string version = "Varnelsig (" + shell::kProductName.toStdString() + ") " +
                                shell::kVersionText.toStdString();
    return appkit::answerInformationOption(argc, argv, kUsage, version);
}

} // namespace varnel::app

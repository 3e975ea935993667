// Varnel_Quillpad, the script editor: composes tone scripts one line per tab.

#include "appkit/compositor.h"
#include "editor/commandline.h"
#include "editor/editoricon.h"
#include "editor/informationoptions.h"
#include "editor/mainwindow.h"
#include "generator/engine/firstfill.h"
#include "generator/settings/persistentsettings.h"
#include "generator/settings/settingsstore.h"

#include <QApplication>
#include <QFont>

#include <string>

using varnel::editor::answerInformationOption;
using varnel::editor::editorIcon;
using varnel::editor::scriptPathFromArguments;
using varnel::editor::TMainForm;

namespace {

using namespace varnel;

// What the generator will play a script with: the output settings it remembers, or its
// defaults when it remembers none.
timeline::TimelineOutput generatorOutput()
{
    const settings::QSettingsStore store;
    const settings::PersistentSettings remembered = settings::readPersistentSettings(store);
    timeline::TimelineOutput output;
    output.bandwidth = std::string(engine::kBandwidthTexts[remembered.Fs]);
    output.quantization = engine::kResolutions[remembered.SoundQ];
    output.bufferSize = engine::kBufferSizes[remembered.BufferSize];
    output.numBuffers = engine::kBufferCounts[remembered.Buffers];
    output.exactLength = settings::readOutputOptionSettings(store).ExactLength;
    return output;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerInformationOption(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel Script Editor"));
    QApplication::setWindowIcon(editorIcon());
    // Lets a Wayland desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kellwick.VarnelScriptEditor"));
    // The window's pixel geometry is laid out for 8-point text.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    TMainForm window;
    window.setGeneratorOutput(generatorOutput());
    window.loadCommandLineScript(scriptPathFromArguments(QApplication::arguments().mid(1)));
    window.show();
    const int status = QApplication::exec();
    varnel::appkit::settleBeforeExit();
    return status;
}

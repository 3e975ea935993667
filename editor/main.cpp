// Varnel_Quillpad, the script editor: composes tone scripts one line per tab.

#include "editor/commandline.h"
#include "editor/editoricon.h"
#include "editor/informationoptions.h"
#include "editor/mainwindow.h"

#include <QApplication>
#include <QFont>

using varnel::editor::answerInformationOption;
using varnel::editor::editorIcon;
using varnel::editor::scriptPathFromArguments;
using varnel::editor::TMainForm;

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
    window.loadCommandLineScript(scriptPathFromArguments(QApplication::arguments().mid(1)));
    window.show();
    return QApplication::exec();
}

// The name filters each file dialog of the two programs offers: one name for each file type.
#include "editor/editorprompts.h"
#include "generator/scripts/scriptrunner.h"
#include "generator/shell/filedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

using namespace varnel;

namespace {

// Shows a dialog through `show` and returns the filters it offered, cancelling it.
QStringList filtersOfModalDialog(const std::function<QString(QWidget*)>& show)
{
    QWidget parent;
    QStringList filters;
    QTimer watcher;
    // show() blocks in the dialog's own event loop, so the look at the dialog has to come from a
    // timer that fires inside that loop.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog is not up yet; the next tick, 10 ms later, looks again.
        if (!dialog)
            return;
        watcher.stop();
        // Read before the reject, because the dialog may be gone once show() returns.
        filters = dialog->nameFilters();
        dialog->reject();
    });
    watcher.start(10);
    const QString chosen = show(&parent);
    // A cancelled dialog must return an empty path. Any other answer takes the place of the
    // filters, so the caller's comparison fails and prints it.
    return chosen.isEmpty() ? filters : QStringList{QStringLiteral("chose %1").arg(chosen)};
}

} // namespace

// The generator's dialogs open by a call and are caught while they are shown; the editor's exist
// as children of its window and are inspected without being shown.
class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void generatorDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("SaveDialog2") << "SaveDialog2" << QStringList{"Varnel Tone Presets (*.vnp)"};
        QTest::newRow("OpenDialog1") << "OpenDialog1" << QStringList{"Varnel Tone Presets (*.vnp)"};
        QTest::newRow("OpenDialog2")
            << "OpenDialog2" << QStringList{"Varnel Generator Scripts (*.vns)", "All Files (*)"};
        QTest::newRow("ExportDialog")
            << "ExportDialog"
            << QStringList{"WAV files (*.wav)", "FLAC files (*.flac)", "AIFF files (*.aiff *.aif)"};
        QTest::newRow("ExportScriptDialog")
            << "ExportScriptDialog" << QStringList{"Varnel Generator Scripts (*.vns)"};
    }

    void generatorDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, filters);
        shell::QtFileDialogs dialogs;
        scriptrun::QtScriptRunnerPlatform runner;
        // Ties each row's name to the call that opens the dialog. OpenDialog2 belongs to the
        // script runner, the other four to the shell, and a row without an entry here would make
        // at() throw.
        const std::map<QString, std::function<QString(QWidget*)>> shows{
            {"SaveDialog2", [&](QWidget* p) { return dialogs.SaveDialog2(p); }},
            {"OpenDialog1", [&](QWidget* p) { return dialogs.OpenDialog1(p); }},
            {"OpenDialog2", [&](QWidget* p) { return runner.chooseScriptFile(p); }},
            {"ExportDialog", [&](QWidget* p) { return dialogs.ExportDialog(p); }},
            {"ExportScriptDialog", [&](QWidget* p) { return dialogs.ExportScriptDialog(p); }},
        };
        QCOMPARE(filtersOfModalDialog(shows.at(dialog)), filters);
    }

    void editorDialogs()
    {
        QWidget window;
        // Constructing this object puts the two dialogs under the window, where the loop finds
        // them by object name.
        const editor::QtScriptFileDialogs dialogs(&window);
        for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
            const auto* dialog = window.findChild<QFileDialog*>(QString::fromLatin1(name));
            QVERIFY2(dialog, name);
            QCOMPARE(dialog->nameFilters(), QStringList{"Varnel Generator Scripts (*.vns)"});
        }
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"

#include "commandline.h"

#include "messageboxes.h"
#include "scriptrunner.h"

#include <QFileInfo>

#include <exception>

bool isScriptParameter(const QString& parameter)
{
    // QFileInfo follows links: a link to a script counts, a dangling one does not.
    return parameter.endsWith(QStringLiteral("vns"), Qt::CaseSensitive) &&
           QFileInfo(parameter).isFile();
}

int runScriptFromCommandLine(ScriptRunner& runner, MessageBoxes& messages, const QString& Filename)
{
    try {
        return runner.Runscript(Filename) == ScriptRunEnd::Normal ? 0 : 1;
    } catch (const std::exception& error) {
        // Nothing else is left to do: the error ends the program.
        messages.error(QString::fromUtf8(error.what()));
        return 1;
    }
}

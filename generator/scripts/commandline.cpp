/*
 * Decides whether a parameter is a playable script, words the reason when it is not, and turns a
 * finished run into an exit status. That status joins the end the runner returns with the flag
 * raised by the message box wrapper, so the runner has to show its boxes through the same wrapper
 * that is passed in here.
 */
#include "generator/scripts/commandline.h"

#include "generator/scripts/scriptrunner.h"

#include <QFileInfo>

#include <exception>

namespace varnel::scriptrun {

bool isScriptParameter(const QString& parameter)
{
    // QFileInfo follows links: a link to a script counts, a dangling one does not.
    return parameter.endsWith(QStringLiteral("vns"), Qt::CaseSensitive) &&
           QFileInfo(parameter).isFile();
}

QString unplayableScriptReason(const QString& parameter)
{
    // "tone.VNS" goes on to the messages below; "tone.txt" and an existing "tone.vns" return
    // empty.
    if (!parameter.endsWith(QStringLiteral("vns"), Qt::CaseInsensitive) ||
        isScriptParameter(parameter))
        return {};
    if (!QFileInfo(parameter).isFile())
        return QStringLiteral("Cannot open file \"%1\".").arg(parameter);
    return QStringLiteral("\"%1\" is not played as a script: a script's name must end in "
                          "\"vns\" in lower case.")
        .arg(parameter);
}

TallyingMessageBoxes::TallyingMessageBoxes(std::unique_ptr<shell::MessageBoxes> boxes)
    : m_boxes(std::move(boxes))
{}

void TallyingMessageBoxes::error(const QString& text)
{
    // Nothing clears the flag again, so a box shown before the run also counts against its status.
    m_faultShown = true;
    m_boxes->error(text);
}

void TallyingMessageBoxes::notice(const QString& text)
{
    m_faultShown = true;
    m_boxes->notice(text);
}

void TallyingMessageBoxes::pause(const QString& text)
{
    m_boxes->pause(text);
}

int runScriptFromCommandLine(ScriptRunner& runner, TallyingMessageBoxes& messages,
                             const QString& Filename)
{
    try {
        const ScriptRunEnd end = runner.Runscript(Filename);
        return end == ScriptRunEnd::Normal && !messages.faultShown() ? 0 : 1;
    } catch (const std::exception& error) {
        // Nothing else is left to do: the error ends the program.
        messages.error(QString::fromUtf8(error.what()));
        return 1;
    }
}

} // namespace varnel::scriptrun

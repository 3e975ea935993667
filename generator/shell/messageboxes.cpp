/*
 * Shows error and notice boxes under the current application title, passing the active window
 * along; getter and setter share one function-local static string, empty until
 * setApplicationTitle() first runs.
 */
#include "generator/shell/messageboxes.h"

#include <QApplication>

namespace varnel::shell {

namespace {

QString& storedTitle()
{
    static QString current;
    return current;
}

} // namespace

QString applicationTitle()
{
    return storedTitle();
}

void setApplicationTitle(const QString& title)
{
    storedTitle() = title;
}

void QtMessageBoxes::error(const QString& text)
{
    appkit::showError(applicationTitle(), text, QApplication::activeWindow());
}

void QtMessageBoxes::notice(const QString& text)
{
    appkit::showNotice(applicationTitle(), text, QApplication::activeWindow());
}

} // namespace varnel::shell

#include "generator/shell/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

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
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void QtMessageBoxes::notice(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace varnel::shell

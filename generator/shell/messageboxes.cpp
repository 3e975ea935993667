#include "messageboxes.h"

#include <QApplication>
#include <QMessageBox>

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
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

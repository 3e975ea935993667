#include "appkit/messageboxes.h"

#include <QMessageBox>

namespace varnel::appkit {

void showError(const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void showNotice(const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace varnel::appkit

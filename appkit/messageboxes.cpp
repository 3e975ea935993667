/*
 * Builds each box on the stack and runs it through execModal, so a call returns only after the box
 * has closed and been answered.
 */
#include "appkit/messageboxes.h"

#include "appkit/modaldialog.h"

#include <QMessageBox>

namespace varnel::appkit {

void showError(const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    execModal(box);
}

void showNotice(const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    execModal(box);
}

} // namespace varnel::appkit

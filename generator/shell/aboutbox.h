#pragma once
// The About dialog: program icon, product name, version and OK. It is not modal; the
// main window disables itself while the dialog is open.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace varnel::shell {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // `showHelp` opens a help topic (F1 in the dialog opens topic 3).
    explicit TAboutBox(std::function<void(int)> showHelp);

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(int)> m_showHelp;
};

} // namespace varnel::shell

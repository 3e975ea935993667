#pragma once
// The file dialogs of the tone settings commands, behind an interface so that tests can
// answer them with a chosen path instead of showing them.

#include <QString>

class QWidget;

namespace varnel::shell {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // SaveDialog2: the full path of the file to write, or empty when the user cancels.
    virtual QString SaveDialog2(QWidget* parent) = 0;
    // OpenDialog1: the full path of the file to load, or empty when the user cancels.
    virtual QString OpenDialog1(QWidget* parent) = 0;
};

// The dialogs as the user sees them; each runs a nested event loop until it is closed.
class QtFileDialogs : public FileDialogs {
public:
    QString SaveDialog2(QWidget* parent) override;
    QString OpenDialog1(QWidget* parent) override;
};

} // namespace varnel::shell

#pragma once
// The message boxes both programs show. Each program goes through an interface of its
// own that extends this one (a script's pause, the editor's question before unsaved
// lines are lost), so that tests record the boxes instead of showing them.

#include <QString>

class QWidget;

namespace varnel::appkit {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The program's standard error box: critical icon, the application title, OK.
    virtual void error(const QString& text) = 0;
    // A plain notice: no icon, the application title, OK.
    virtual void notice(const QString& text) = 0;
};

// The two boxes as the user sees them: modal over `parent`, each running a nested event
// loop until it is closed.
void showError(const QString& title, const QString& text, QWidget* parent);
void showNotice(const QString& title, const QString& text, QWidget* parent);

} // namespace varnel::appkit

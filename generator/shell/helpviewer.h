#pragma once
// The generator's help: five topics written in HTML, kept among the program's
// resources and shown in a small browser window of their own.

#include <QWidget>

class QTextBrowser;

namespace varnel::shell {

class HelpViewer : public QWidget {
    Q_OBJECT

public:
    HelpViewer();

    // Shows topic 1 to 5 and brings the window to the front; other numbers show the
    // contents page (topic 1).
    void showTopic(int topic);
    int currentTopic() const { return m_topic; }

private:
    QTextBrowser* m_browser;
    int m_topic = 0;
};

} // namespace varnel::shell

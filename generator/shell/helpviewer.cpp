#include "generator/shell/helpviewer.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares the registration function in the namespace it is used in, and
// the resource compiler defines it in the global one; so this stays outside any
// namespace, the unnamed one included.
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace varnel::shell {

HelpViewer::HelpViewer() : m_browser(new QTextBrowser(this))
{
    // The pages live in a static library, whose resources must be registered by hand.
    initHelpResources();
    setObjectName(QStringLiteral("HelpViewer"));
    // A dialog-type window, so that the window system keeps it above the main window it
    // belongs to; it keeps the frame buttons of an ordinary window.
    setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Varnel Generator Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenLinks(true);
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // Links between topics keep the topic number in step with the page shown.
        const QString name = url.fileName();
        if (name.startsWith(QLatin1String("topic")))
            m_topic = name.mid(5, 1).toInt();
    });
    resize(560, 480);
}

void HelpViewer::showTopic(int topic)
{
    if (topic < 1 || topic > 5)
        topic = 1;
    m_browser->setSource(QUrl(QStringLiteral("qrc:/help/topic%1.html").arg(topic)));
    m_topic = topic;
    show();
    raise();
    activateWindow();
}

} // namespace varnel::shell

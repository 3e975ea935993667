#include "generator/shell/ownedwindow.h"

#include <QWidget>
#include <QWindow>

namespace varnel::shell {

void setOwnerWindow(QWidget& window, QWidget& owner)
{
    // The native windows are made now, so that the link holds from the first showing on.
    owner.winId();
    window.winId();
    window.windowHandle()->setTransientParent(owner.windowHandle());
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace varnel::shell

#include "appkit/modaldialog.h"

#include "appkit/compositor.h"

#include <QDialog>

namespace varnel::appkit {

int execModal(QDialog& dialog)
{
    const int result = dialog.exec();
    // The first answer brings the focus back, upon which Qt asks for the window's
    // activation; the second answers that request, upon which Qt sends it.
    catchUpWithCompositor();
    catchUpWithCompositor();
    return result;
}

} // namespace varnel::appkit

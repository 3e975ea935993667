/*
 * Calls the drawing function once per size, so no picture is scaled from another.
 */
#include "appkit/programicon.h"

namespace varnel::appkit {

QIcon iconInUsualSizes(QPixmap (*draw)(int size))
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace varnel::appkit

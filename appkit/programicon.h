#pragma once
// The programs draw their icons at run time, so that they stay sharp and need no binary
// files; the installed icon files are made from the same drawings.

#include <QIcon>
#include <QPixmap>

namespace varnel::appkit {

// An icon drawn by `draw` (a picture of the given edge length in pixels) in the sizes a
// desktop asks for: 16, 24, 32, 48, 64, 128 and 256.
QIcon iconInUsualSizes(QPixmap (*draw)(int size));

} // namespace varnel::appkit

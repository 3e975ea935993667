#pragma once
// The editor's program icon, drawn at run time like the generator's so that it needs
// no binary files; the installed icon files are made from the same drawing.

#include <QIcon>
#include <QPixmap>

namespace varnel::editor {

// The icon at the given edge length in pixels: a sheet with a strip of tabs, as the
// editor's window has one tab per script line, and a green sine trace.
QPixmap editorIconPixmap(int size);
// The icon in the usual sizes.
QIcon editorIcon();

} // namespace varnel::editor

#pragma once

#include <QString>
#include <QStringList>

namespace varnel::editor {

// The script path of the editor's command line: a path with spaces given without
// quotes arrives as several parameters, so all parameters are joined by single spaces.
// Empty without parameters.
QString scriptPathFromArguments(const QStringList& parameters);

} // namespace varnel::editor

/*
 * The join keeps the words' order but can't tell how many spaces stood between them.
 */
#include "editor/commandline.h"

namespace varnel::editor {

QString scriptPathFromArguments(const QStringList& parameters)
{
    return parameters.join(u' ');
}

} // namespace varnel::editor

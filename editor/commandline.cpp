#include "editor/commandline.h"

QString scriptPathFromArguments(const QStringList& parameters)
{
    return parameters.join(u' ');
}

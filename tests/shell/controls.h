#pragma once
// A window's controls as a test finds them: by object name, which is the control's
// name. A control that is not there ends the test at once with its name.

#include <QObject>
#include <QString>

template <class Control>
Control* control(const QObject& window, const char* name)
{
    Control* const found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no control %s of the expected type", qPrintable(window.objectName()), name);
    return found;
}

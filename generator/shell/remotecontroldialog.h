#pragma once
// Tools > Remote Control (SCPI)...: switches the listener for SCPI commands on or off
// and sets its port. It listens on this computer's loopback addresses only, so that
// only programs on this computer reach it; the dialog says so.

#include "generator/settings/persistentsettings.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace varnel::shell {

class RemoteControlDialog : public QDialog {
    Q_OBJECT

public:
    RemoteControlDialog(const settings::RemoteControlSettings& current, QWidget* parent);

    // What the controls hold now.
    settings::RemoteControlSettings settings() const;

private:
    QCheckBox* m_listen;
    QSpinBox* m_port;
};

} // namespace varnel::shell

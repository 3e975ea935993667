#pragma once
// On a Wayland desktop a modal dialog that closes leaves the keyboard focus in transit:
// the compositor hands it back to the window below once it has seen the dialog go, and
// Qt then asks the compositor to activate that window, through a token it has to wait
// for. A window the program shows before that request is answered takes the focus
// first, and the late request then reads as a window that wants attention (sway marks it
// urgent). So both programs run their modal dialogs through execModal, which returns only
// once the focus is back and the request answered.

class QDialog;

namespace varnel::appkit {

// QDialog::exec, then the compositor's answers: the focus back, and the activation Qt
// asks for upon it.
int execModal(QDialog& dialog);

} // namespace varnel::appkit

// A remote client's commands, as a user's input: a field is typed into and then left,
// a check box clicked, a list item chosen, On/Off pressed. The change, click and leave
// handlers that run are the window's own, so the window shows what a client set, and
// its checks (the range check with its message) decide. A handler's error reaches the
// window's message boxes as for a user, where the remote listener takes it.

#include "generator/shell/mainwindow.h"

#include "appkit/modaldialog.h"
#include "generator/audio/taudioout.h"
#include "generator/shell/outputoptions.h"
#include "generator/shell/remotecontroldialog.h"
#include "generator/shell/waveformlist.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

namespace varnel::shell {

QLineEdit* TfrmGenerator::fieldEdit(remote::Field field) const
{
    switch (field) {
    case remote::Field::Frequency:
        return fEdit;
    case remote::Field::InitialFrequency:
        return fInit;
    case remote::Field::FinalFrequency:
        return fFinal;
    case remote::Field::Duration:
        return Duration;
    case remote::Field::Level:
        return Amplitude;
    case remote::Field::Pulses:
        return Pulses;
    case remote::Field::DutyCycle:
        return DutyCycle;
    }
    return fEdit;
}

std::string TfrmGenerator::fieldText(remote::Field field) const
{
    return fieldEdit(field)->text().toStdString();
}

void TfrmGenerator::enterField(remote::Field field, const std::string& text)
{
    QLineEdit* edit = fieldEdit(field);
    // The write runs the field's change handler; leaving it runs its leave handler.
    edit->setText(QString::fromStdString(text));
    guarded([this, field] {
        if (field == remote::Field::Level)
            AmplitudeExit();
        else
            fEditExit();
    });
}

bool TfrmGenerator::switchOn(remote::Switch which) const
{
    switch (which) {
    case remote::Switch::Loop:
        return chkLoop->isChecked();
    case remote::Switch::Logarithmic:
        return Logarithmic->isChecked();
    case remote::Switch::Pulsed:
        return PulsedOn->isChecked();
    case remote::Switch::SweepPage:
        return sweepPageActive();
    }
    return false;
}

void TfrmGenerator::setSwitch(remote::Switch which, bool on)
{
    switch (which) {
    case remote::Switch::Loop:
        chkLoop->setChecked(on);
        return;
    case remote::Switch::Logarithmic:
        // The check box has no handler: the next start takes it.
        Logarithmic->setChecked(on);
        return;
    case remote::Switch::Pulsed:
        PulsedOn->setChecked(on);
        return;
    case remote::Switch::SweepPage:
        // A click on the other page's tab.
        if (on == sweepPageActive())
            return;
        guarded([this] { SignalTypeChanging(); });
        SignalType->setCurrentWidget(on ? Sweep : Constant);
        return;
    }
}

engine::WaveForm TfrmGenerator::waveForm() const
{
    return engine::waveFormOfItem(WaveForm->currentIndex()).value_or(engine::WaveForm::Sine);
}

void TfrmGenerator::chooseWaveForm(engine::WaveForm waveForm)
{
    // The user's choice in the list runs its change handler.
    WaveForm->setCurrentIndex(engine::waveFormItem(waveForm));
    guarded([this] { fEditExit(); });
}

engine::OutputChannels TfrmGenerator::channels() const
{
    return m_outputOptions->Channels();
}

void TfrmGenerator::chooseChannels(engine::OutputChannels channels)
{
    m_outputOptions->setChannels(channels);
}

bool TfrmGenerator::toneSounding() const
{
    if (!m_audioOut->Active() || m_audioOut->DataHeard())
        return false;
    // A tone that ends within the first buffers is followed by its last sample held to
    // their end: its end is heard when its own samples have been.
    const std::int32_t toneFrames = m_tone.state().SamplesPerTone;
    return chkLoop->isChecked() || toneFrames <= 0 ||
           m_audioOut->HeardFrames() < static_cast<std::uint64_t>(toneFrames);
}

void TfrmGenerator::pressOnOff()
{
    guarded([this] { OnButtonClick(); });
}

std::string TfrmGenerator::frequencyRefusal() const
{
    return frequencyRangeRefusal().toStdString();
}

void TfrmGenerator::reset()
{
    // Output off, as On/Off stops it: no end-of-tone flash.
    if (m_audioOut->Active()) {
        m_noFlashAtNextStop = true;
        stopsignal();
    }
    setSwitch(remote::Switch::SweepPage, false);
    // The window's first texts and check marks, each write running its handler; the
    // wave form, the offset and the channels as a first start has them.
    for (const auto& [field, text] : m_initialTexts)
        field->setText(text);
    for (const auto& [box, checked] : m_initialChecks)
        box->setChecked(checked);
    const settings::PersistentSettings firstStart;
    WaveForm->setCurrentIndex(firstStart.WaveForm);
    chkPositiveOffset->setChecked(firstStart.PositiveOffset);
    m_outputOptions->setChannels(
        static_cast<engine::OutputChannels>(settings::OutputOptionSettings{}.Channels));
    guarded([this] { fEditExit(); });
}

void TfrmGenerator::RemoteControl1Click()
{
    RemoteControlDialog dialog(m_remoteControl, this);
    if (appkit::execModal(dialog) != QDialog::Accepted || dialog.settings() == m_remoteControl)
        return;
    m_remoteControl = dialog.settings();
    emit remoteControlChanged(m_remoteControl);
}

} // namespace varnel::shell

// The main window's memory presets and tone settings files: recall, store and rename of
// the four presets, File > Save Tone Settings As... and File > Load Tone Settings, and
// the tone settings file named on the command line at start.
//
// A recall writes the preset into the controls as the user's typing would, so that the
// change handlers (and, for the two check boxes with one, fEditExit) run in the order
// of the writes; the leave handlers do not.

#include "generator/shell/mainwindow.h"

#include "generator/settings/tonesettingsfile.h"
#include "generator/shell/filedialogs.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/waveformlist.h"
#include "scriptformat/textfile.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <filesystem>
#include <stdexcept>

namespace varnel::shell {

namespace {

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string stdText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

std::filesystem::path toPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

void TfrmGenerator::loadToneSettingsParameter()
{
    // The name must end in exactly "vnp" (the character before is not looked at);
    // QFileInfo follows links, so a link to a settings file counts and a dangling one
    // does not.
    if (m_firstParameter.endsWith(QStringLiteral("vnp"), Qt::CaseSensitive) &&
        QFileInfo(m_firstParameter).isFile())
        guarded([this] { LoadSettings(m_firstParameter); });
}

void TfrmGenerator::connectPresetHandlers()
{
    // Each slot's button recalls it, its pop-up menu stores and renames it (Mem1Click,
    // StoreClick and RenameClick for the first slot, to Memory4Click, Store4Click and
    // Rename3Click for the fourth).
    for (int slot = 0; slot < 4; ++slot) {
        connect(memoryButton(slot), &QPushButton::clicked, this,
                [this, slot] { guarded([this, slot] { recallPreset(slot); }); });
        connect(storeAction(slot), &QAction::triggered, this,
                [this, slot] { guarded([this, slot] { storePreset(slot); }); });
        connect(renameAction(slot), &QAction::triggered, this,
                [this, slot] { guarded([this, slot] { beginRename(slot); }); });
        // Leaving a rename edit and Enter in it are seen by the event filter.
        renameEdit(slot)->installEventFilter(this);
    }
    connect(SaveSweepSettingsAs1, &QAction::triggered, this,
            guardedSlot(&TfrmGenerator::SaveSweepSettingsAs1Click));
    connect(LoadSweepSettings1, &QAction::triggered, this,
            guardedSlot(&TfrmGenerator::LoadSweepSettings1Click));
}

QPushButton* TfrmGenerator::memoryButton(int slot) const
{
    return std::array{Mem1, Mem2, Memory3, Memory4}[static_cast<std::size_t>(slot)];
}

QAction* TfrmGenerator::storeAction(int slot) const
{
    return std::array{Store, Store2, Store3, Store4}[static_cast<std::size_t>(slot)];
}

QAction* TfrmGenerator::renameAction(int slot) const
{
    return std::array{Rename, Rename1, Rename2, Rename3}[static_cast<std::size_t>(slot)];
}

QLineEdit* TfrmGenerator::renameEdit(int slot) const
{
    return std::array{Mem1Edit, Mem2Edit, Mem3Edit, Mem4Edit}[static_cast<std::size_t>(slot)];
}

int TfrmGenerator::renameSlotOf(const QObject* watched) const
{
    for (int slot = 0; slot < 4; ++slot) {
        if (renameEdit(slot) == watched)
            return slot;
    }
    return -1;
}

void TfrmGenerator::recallPreset(int slot)
{
    const settings::MemoryRecord& preset = m_memoryPresets[static_cast<std::size_t>(slot)];
    // Neither selection runs a handler.
    WaveForm->setCurrentIndex(settings::recalledWaveFormItem(preset));
    SignalType->setCurrentWidget(preset.ActivePage == "constant" ? Constant : Sweep);
    // Each write runs the field's change handler.
    fEdit->setText(qText(preset.fEdit));
    fInit->setText(qText(preset.InitFreq));
    fFinal->setText(qText(preset.FinalFreq));
    Duration->setText(qText(preset.Duration));
    Amplitude->setText(qText(preset.Amplitude));
    // A changed Loop or offset mark runs fEditExit now, with the pulse fields still
    // holding their previous texts.
    chkLoop->setChecked(preset.Loop);
    Logarithmic->setChecked(preset.Logarithmic);
    chkPositiveOffset->setChecked(preset.PositiveOffset);
    Pulses->setText(qText(preset.Pulses));
    DutyCycle->setText(qText(preset.DutyCycle));
}

void TfrmGenerator::storePreset(int slot)
{
    settings::MemoryRecord& preset = m_memoryPresets[static_cast<std::size_t>(slot)];
    preset.fEdit = stdText(fEdit);
    preset.InitFreq = stdText(fInit);
    preset.FinalFreq = stdText(fFinal);
    preset.ActivePage = sweepPageActive() ? "sweep" : "constant";
    preset.Duration = stdText(Duration);
    preset.Amplitude = stdText(Amplitude);
    preset.WaveForm = WaveForm->currentIndex();
    preset.Loop = chkLoop->isChecked();
    preset.Pulses = stdText(Pulses);
    preset.DutyCycle = stdText(DutyCycle);
    preset.Logarithmic = Logarithmic->isChecked();
    preset.PositiveOffset = chkPositiveOffset->isChecked();
}

void TfrmGenerator::beginRename(int slot)
{
    // An open rename of another slot ends first, as it would when its edit lost the
    // focus to this one; so the default button stays off while this one is open.
    for (int open = 0; open < 4; ++open) {
        if (open != slot && renameEdit(open)->isEnabled())
            finishRename(open);
    }
    // While the name is edited, Enter finishes it instead of pressing ON/OFF.
    OnButton->setDefault(false);
    QLineEdit* edit = renameEdit(slot);
    edit->setText(memoryButton(slot)->text());
    edit->show();
    edit->setEnabled(true);
    edit->raise();
    edit->setFocus(Qt::OtherFocusReason);
}

void TfrmGenerator::finishRename(int slot)
{
    QLineEdit* edit = renameEdit(slot);
    // Disabling the focused edit takes the focus from it, which leaves it again and
    // comes back here: once is enough.
    if (!edit->isEnabled())
        return;
    memoryButton(slot)->setText(edit->text());
    m_memoryPresets[static_cast<std::size_t>(slot)].Name = edit->text().toStdString();
    OnButton->setDefault(true);
    edit->setEnabled(false);
    edit->hide();
}

void TfrmGenerator::finishRenameOnEnter(int slot, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        finishRename(slot);
}

void TfrmGenerator::SaveSweepSettingsAs1Click()
{
    stopsignal();
    const QString path = m_dialogs->SaveDialog2(this);
    if (path.isEmpty())
        return;
    try {
        settings::writeToneSettingsFile(toPath(path), m_memoryPresets);
    } catch (const script::FileError& error) {
        throw std::runtime_error(script::fileErrorMessage(error));
    }
}

void TfrmGenerator::LoadSweepSettings1Click()
{
    stopsignal();
    const QString path = m_dialogs->OpenDialog1(this);
    if (!path.isEmpty())
        LoadSettings(path);
}

void TfrmGenerator::LoadSettings(const QString& Filename)
{
    // A failure part-way leaves the slots read so far loaded, but the captions as they
    // were: they follow the names only after a complete load.
    try {
        settings::readToneSettingsFile(toPath(Filename), m_memoryPresets);
    } catch (const script::FileError& error) {
        // The message names the file, as the script runner's do.
        throw std::runtime_error(script::fileErrorMessage(error));
    }
    for (int slot = 0; slot < 4; ++slot)
        memoryButton(slot)->setText(qText(m_memoryPresets[static_cast<std::size_t>(slot)].Name));
}

} // namespace varnel::shell

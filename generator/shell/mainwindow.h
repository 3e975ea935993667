#pragma once
// The generator's main window. The signal parameters live in its controls as texts and
// check marks; the handlers below write them into the tone source that the output fills
// from, start and stop the audio output, and react to its notifications. All arithmetic
// is the engine's; this class holds the choreography: which handler a control write
// runs, what is enabled, what is shown.
//
// A program write into a control runs that control's change or click handler, never
// its leave handler, and selecting a list item or a page in code runs nothing. The
// signal connections in the constructor are chosen to give exactly that.

#include "generator/companions/frequencyslider.h"
#include "generator/engine/engine.h"
#include "generator/engine/tonesource.h"
#include "generator/remote/commands.h"
#include "generator/settings/memorypresets.h"
#include "generator/settings/persistentsettings.h"
#include "generator/shell/scripthost.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTabWidget;

namespace varnel::audio {
class AudioBackend;
class TAudioOut;
} // namespace varnel::audio

namespace varnel::settings {
class SettingsStore;
} // namespace varnel::settings

namespace varnel::shell {

class FileDialogs;
class HelpViewer;
class LedShape;
class MessageBoxes;
class OutputOptionsMenus;
class TAboutBox;
class UpDown;
class StatusReadout;
class WaveFormList;

class TfrmGenerator : public QMainWindow,
                      public ScriptHost,
                      public companions::FrequencySliderHost,
                      public remote::Instrument {
    Q_OBJECT

public:
    // What the window uses of the world outside; tests put fakes here.
    struct Dependencies {
        std::unique_ptr<audio::AudioBackend> audioBackend;
        std::unique_ptr<settings::SettingsStore> settings;
        std::unique_ptr<MessageBoxes> messages;
        // The file dialogs of the tone settings commands; the real ones when empty.
        std::unique_ptr<FileDialogs> dialogs;
        // The first command-line parameter, empty when there is none.
        QString firstParameter;
    };

    explicit TfrmGenerator(Dependencies dependencies);
    ~TfrmGenerator() override;

    // What tests look at: the state the window drives and what it owns.
    engine::EngineState& engine() { return m_tone.state(); }
    audio::TAudioOut& AudioOut1() { return *m_audioOut; }
    settings::MemoryPresetTable& MemoryPresets() { return m_memoryPresets; }
    HelpViewer& helpViewer() { return *m_helpViewer; }
    TAboutBox& AboutBox() { return *m_aboutBox; }

    bool ScriptStepBusy() const override { return m_scriptStepBusy; }
    int outputFailures() const override { return m_outputFailures; }
    void setScriptStepBusy(bool busy) override { m_scriptStepBusy = busy; }

    // Once the frequency slider follows the window's signals: the slider takes the output
    // rate, as its creation runs the bandwidth list's change handler.
    void applyOutputRateToSlider();
    // At start: a frequency slider whose check mark came back from the settings is
    // shown, so that the mark and the window agree.
    void showRestoredSlider();
    // This desktop offers no way to hold off its screensaver: the option says so.
    void screensaverUnavailable();
    // Tools > Remote Control (SCPI): whether to listen, and on which port.
    settings::RemoteControlSettings remoteControl() const { return m_remoteControl; }

signals:
    // File > Run Tone Script and File > Open Script Editor, for the script runner.
    void runScriptRequested();
    void openScriptEditorRequested();
    // The output failed to start or lost its device while playing: a script run ends
    // (its dialog hides).
    void outputFailed();
    // The end-of-tone flash (btnFlash's click).
    void flashRequested();
    // A new output rate: the slider's maximum position and the text of its right-end
    // field.
    void sliderRangeChanged(int maximum, const QString& maxFreqText);
    // A frequency has been applied while Tools > Show Frequency Slider is checked.
    void sliderPositionChanged(int position);
    // Tools > Show Frequency Slider has just been checked or unchecked.
    void frequencySliderToggled(bool checked);
    // The output has started or stopped, or the screensaver option was toggled.
    void screensaverConditionsChanged(bool outputActive, bool optionChecked);
    // The remote control dialog was closed with OK.
    void remoteControlChanged(const settings::RemoteControlSettings& remoteControl);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Signal parameter handlers.
    void fEditExit();
    void fEditChange();
    void fInitChange();
    void fFinalChange();
    void AmplitudeChange();
    void AmplitudeExit();
    void PulsedOnClick();
    void SignalTypeChanging();

    // Playback handlers.
    void OnButtonClick() override;
    void stopsignal() override;
    bool AudioOut1FillBuffer(std::uint8_t* Buffer, std::int32_t& Size);
    void AudioOut1Start();
    void AudioOut1Stop();
    void FSListChange();
    void cboSoundQualityChange();

    // Window life cycle, menus and help.
    void FormActivate();
    void Exit1Click();
    void Help1Click();
    void Button1Click();
    void About1Click();
    void btnFlashClick();
    void FreqSlider1Click();
    void DisableScreensaverClick();
    void WaveFormDrawItem(QPainter& painter, int index, const QRect& rect);

    void LoadRegistrySettings();
    void SaveRegistrySettings();

    // Tone settings files. LoadSettings throws the file's errors to its caller and sets
    // the button captions only after a complete load.
    void SaveSweepSettingsAs1Click();
    void LoadSweepSettings1Click();
    void LoadSettings(const QString& Filename);
    // The export commands of the File menu.
    void ExportTone1Click();
    void ExportScript1Click();

    // A script run's writes, as a user would make them.
    void writeToneLine(const ToneLineFields& fields) override;
    void writeSweepLine(const SweepLineFields& fields) override;
    bool outputActive() const override;
    void setWindowEnabled(bool enabled) override;
    bool loopChecked() const override;
    void restoreLoop(bool checked) override;
    QWidget& hostWindow() override { return *this; }

    // The frequency slider's writes and questions.
    QString frequencyText() const override;
    void setFrequencyText(const QString& text) override;
    void selectConstantPage() override;
    int sampleRate() const override;
    void sliderClosed() override;
    void showError(const QString& message) override;

    // A remote client's writes and questions, as a user's input (mainwindowremote.cpp).
    std::string fieldText(remote::Field field) const override;
    void enterField(remote::Field field, const std::string& text) override;
    bool switchOn(remote::Switch which) const override;
    void setSwitch(remote::Switch which, bool on) override;
    engine::WaveForm waveForm() const override;
    void chooseWaveForm(engine::WaveForm waveForm) override;
    engine::OutputChannels channels() const override;
    void chooseChannels(engine::OutputChannels channels) override;
    bool toneSounding() const override;
    void pressOnOff() override;
    std::string frequencyRefusal() const override;
    void reset() override;
    QLineEdit* fieldEdit(remote::Field field) const;
    // Tools > Remote Control (SCPI)...
    void RemoteControl1Click();

    void createControls();
    void createMenus();
    void connectHandlers();
    void FormCreate();
    void FormClose();
    void fillMemoryPresets();
    void connectPresetHandlers();
    // Loads the tone settings file named by the first command-line parameter, if it
    // names one; a failure is shown and start-up goes on.
    void loadToneSettingsParameter();
    // The memory presets, slots 0 to 3: the controls of a slot, and the recall, store and
    // rename of one (the handlers Mem1Click to Memory4Click, StoreClick to Store4Click,
    // RenameClick to Rename3Click, and the rename edits' Mem1EditExit to Mem4EditExit and
    // Mem1EditKeyDown to Mem4EditKeyDown, whose `key` is the Qt key code).
    QPushButton* memoryButton(int slot) const;
    QAction* storeAction(int slot) const;
    QAction* renameAction(int slot) const;
    QLineEdit* renameEdit(int slot) const;
    // The slot whose rename edit `watched` is, or -1.
    int renameSlotOf(const QObject* watched) const;
    void recallPreset(int slot);
    void storePreset(int slot);
    void beginRename(int slot);
    void finishRename(int slot);
    // Enter finishes the rename.
    void finishRenameOnEnter(int slot, int key);
    // Runs a handler for a user event; an error that reaches this boundary (a
    // conversion, a tone settings file, the file system) is shown in the standard error
    // box and the program goes on.
    void guarded(const std::function<void()>& handler);
    // A slot for a signal that runs `handler` guarded.
    std::function<void()> guardedSlot(void (TfrmGenerator::*handler)());
    void setOutputSettingsEnabled(bool enabled);
    // The first frequency field, of both pages, that the range check refuses, as a
    // message that names it, its value and the range; empty when all three pass.
    QString frequencyRangeRefusal() const;
    // The failed-start box, also shown when the device is lost while playing.
    void showSoundcardError(const QString& reason);
    void setPulseFieldsEnabled(bool enabled);
    // Any change of the level text. While the user types, a text that is no whole number
    // yet ("", "-", "50.") is left as typed and the level stays as it was; leaving the
    // field settles it. Every other change runs AmplitudeChange.
    void amplitudeTextChanged();
    bool sweepPageActive() const;
    // Writes what a fill reads of the controls (Loop, the wave form, the page) into the
    // tone source.
    void writeFillControls();
    // The frequency fields and the sweep are disabled while a noise, which has no
    // frequency, is selected.
    void enableFrequencyFields();
    // True when an item of the window's menus has `pressed` as its shortcut.
    bool menuShortcut(QKeyCombination pressed) const;

    // Controls, named as the window's definition names them (also their object names);
    // tests find them by that name.
    LedShape* LED;
    QPushButton* OnButton;
    QGroupBox* GroupBox1;
    QPushButton* Mem1;
    QPushButton* Mem2;
    QPushButton* Memory3;
    QPushButton* Memory4;
    QLineEdit* Mem1Edit;
    QLineEdit* Mem2Edit;
    QLineEdit* Mem3Edit;
    QLineEdit* Mem4Edit;
    QPushButton* Button1;

    QGroupBox* GroupBox4;
    QTabWidget* SignalType;
    QWidget* Constant;
    QWidget* Sweep;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* fEdit;
    UpDown* UpDown2;
    QLabel* Label8;
    QLabel* Label13;
    QLabel* Label10;
    QLabel* Label14;
    QLineEdit* fInit;
    UpDown* UpDown6;
    QLineEdit* fFinal;
    UpDown* UpDown7;
    QCheckBox* Logarithmic;
    QLabel* lblWave;
    WaveFormList* WaveForm;
    QLabel* Label2;
    QLineEdit* Amplitude;
    UpDown* UpDown1;
    QLabel* Label16;
    QLineEdit* Duration;
    UpDown* UpDown5;
    QLabel* Label9;
    QCheckBox* chkLoop;
    QCheckBox* chkPositiveOffset;

    QGroupBox* GroupBox3;
    QCheckBox* PulsedOn;
    QLabel* Label5;
    QLineEdit* Pulses;
    UpDown* PulsesUpDown;
    QLabel* Label1;
    QLabel* Label7;
    QLineEdit* DutyCycle;
    UpDown* DutyCycleUpDown;
    QLabel* Label6;

    QGroupBox* GroupBox2;
    QLabel* Label11;
    QComboBox* WaveDevice;
    QLabel* lblBandwidth;
    QComboBox* FSList;
    QLabel* Label12;
    QComboBox* cboSoundQuality;
    QLabel* Label15;
    QComboBox* BufferSizeEdit;
    QLabel* Label17;
    QComboBox* Buffers;
    QLabel* Image1;

    QPushButton* btnFlash;

    QMenu* File1;
    QAction* LoadSweepSettings1;
    QAction* SaveSweepSettingsAs1;
    QAction* ExportTone1;
    QAction* ExportScript1;
    QAction* RunScript1;
    QAction* OpenQuillpad1;
    QAction* Exit1;
    QMenu* Recall1;
    QAction* FreqSlider1;
    QAction* DisableScreensaver;
    QAction* Flashscreenwhenfinished1;
    QAction* ShowStatusBar1;
    QAction* RemoteControl1;
    QAction* OnOff1;
    QMenu* About1;
    QAction* Help1;
    QAction* About2;
    QMenu* PopupMenu1;
    QMenu* PopupMenu2;
    QMenu* PopupMenu3;
    QMenu* PopupMenu4;
    QAction* Store;
    QAction* Rename;
    QAction* Store2;
    QAction* Rename1;
    QAction* Store3;
    QAction* Rename2;
    QAction* Store4;
    QAction* Rename3;

    // The engine state, the shaper and the fill; the output fills from it.
    engine::ToneSource m_tone;
    OutputOptionsMenus* m_outputOptions = nullptr;
    std::unique_ptr<audio::TAudioOut> m_audioOut;
    std::unique_ptr<settings::SettingsStore> m_settings;
    std::unique_ptr<MessageBoxes> m_messages;
    std::unique_ptr<FileDialogs> m_dialogs;
    std::unique_ptr<HelpViewer> m_helpViewer;
    // Taken once at start: a tone settings file named here is loaded at creation.
    QString m_firstParameter;
    std::unique_ptr<TAboutBox> m_aboutBox;
    StatusReadout* m_readout = nullptr;
    settings::MemoryPresetTable m_memoryPresets;
    std::array<QImage, engine::kWaveFormItems> m_waveFormPictures;
    bool m_scriptStepBusy = false;
    // Set when On/Off stops the tone: the stop notification that follows must not
    // flash the screen, however late it arrives.
    bool m_noFlashAtNextStop = false;
    int m_outputFailures = 0;
    // Set by the user's edit of the level text, just before its change arrives.
    bool m_amplitudeTyped = false;
    settings::RemoteControlSettings m_remoteControl;
    // The fields' texts and the check marks of the window's definition, for *RST.
    std::vector<std::pair<QLineEdit*, QString>> m_initialTexts;
    std::vector<std::pair<QCheckBox*, bool>> m_initialChecks;
};

} // namespace varnel::shell

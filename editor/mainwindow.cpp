/*
 * Edits a tone script through one shared set of controls: the tabs only choose which slot of
 * LineRecords the controls show. Edits are written at once to the slot of m_currentLine by
 * StoreRecord, which emits linesChanged for the caption and the timeline; ShowRecord goes the
 * other way with storing held back. Code that changes lines itself first selects the tab with
 * signals blocked, then shows the record, then calls CommandChange, which stores the controls
 * again and sets which groups are visible. Unsaved work is found by comparing the script text with
 * the text kept at the last markSaved.
 */
#include "editor/mainwindow.h"

#include "editor/editorprompts.h"
#include "editor/scriptlines.h"
#include "editor/tabcontrol.h"
#include "editor/timelineview.h"
#include "scriptformat/scriptfile.h"
#include "scriptformat/textfile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QWindow>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

namespace varnel::editor {

namespace {

constexpr int kClientWidth = 379;
constexpr int kClientHeight = 322;

QString lineCaption(int number)
{
    return QStringLiteral("Line %1").arg(number);
}

QString fromRecord(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toRecord(const QString& text)
{
    return text.toStdString();
}

std::filesystem::path filePath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Sets `flag` for the lifetime of the guard.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring its earlier value, so two guards on the same flag must
    // not overlap.
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

TMainForm::TMainForm(ScriptFileDialogs* dialogs, MessageBoxes* messages, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs), m_messages(messages)
{
    setObjectName(QStringLiteral("MainForm"));
    // Prompts passed in are borrowed and must outlive their use by the window; the Qt ones are
    // made, and owned here, only where null was passed.
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<QtScriptFileDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    if (!m_messages) {
        m_ownMessages = std::make_unique<QtMessageBoxes>(this);
        m_messages = m_ownMessages.get();
    }
    createControls();
    createMenus();
    // Both steps above must be done first, since the handlers connect to the controls and the
    // actions. FormCreate comes later still: it fills the slots from the controls and adds the
    // first entry to the delete menu.
    connectHandlers();
    // A single-border window: the client area keeps its size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(271, 178);
    FormCreate();
    markSaved(QString());
    // Connected after FormCreate, whose loop stores 257 slots and emits linesChanged each time; an
    // earlier connection would rebuild the script text for the caption on every one of them.
    connect(this, &TMainForm::linesChanged, this, &TMainForm::updateCaption);
}

// Defaulted here, where editorprompts.h makes the prompt classes complete; unique_ptr needs the
// complete type to delete its object.
TMainForm::~TMainForm() = default;

QLineEdit* TMainForm::makeEdit(QWidget* parent, const char* name, QRect geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    // The edits hold whatever a script line carries; never cut a long value short.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QLabel* TMainForm::makeLabel(QWidget* parent, const char* name, const QString& text,
                             QPoint position)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(position);
    label->adjustSize();
    return label;
}

void TMainForm::createControls()
{
    TabControl1 = new TabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(TabControl1);

    grpCommand = new QGroupBox(tr("Command"), TabControl1);
    grpCommand->setObjectName(QStringLiteral("grpCommand"));
    grpCommand->setGeometry(8, 33, 194, 49);
    Command = new QComboBox(grpCommand);
    Command->setObjectName(QStringLiteral("Command"));
    Command->setGeometry(10, 17, 175, 24);
    // The item order is the numbering of the kCommand values, since StoreRecord saves currentIndex
    // as the record's Command: Tone is 0, End is 5. Moving an item would change what stored
    // records mean.
    Command->addItems({tr("Tone"), tr("Sweep"), tr("Delay"), tr("Pause"), tr("Repeat"), tr("End")});

    FreqBox = new QGroupBox(tr("Frequency "), TabControl1);
    FreqBox->setObjectName(QStringLiteral("FreqBox"));
    FreqBox->setGeometry(8, 84, 167, 83);
    lblInitial = makeLabel(FreqBox, "lblInitial", tr("Frequency"), {8, 16});
    fInit = makeEdit(FreqBox, "fInit", {8, 32, 57, 24});
    fInit->setToolTip(tr("Set the Sweep Start Frequency here"));
    lblInitialHz = makeLabel(FreqBox, "lblInitialHz", tr("Hz"), {68, 36});
    lblFinal = makeLabel(FreqBox, "lblFinal", tr("Final "), {88, 16});
    fFinal = makeEdit(FreqBox, "fFinal", {87, 32, 54, 24});
    fFinal->setToolTip(tr("Set the Sweep Final Frequency here"));
    Label14 = makeLabel(FreqBox, "Label14", tr("Hz"), {145, 36});
    Logarithmic = new QCheckBox(tr("Logarithmic"), FreqBox);
    Logarithmic->setObjectName(QStringLiteral("Logarithmic"));
    Logarithmic->move(9, 54);
    Logarithmic->adjustSize();

    PeriodBox = new QGroupBox(tr(" Period "), TabControl1);
    PeriodBox->setObjectName(QStringLiteral("PeriodBox"));
    PeriodBox->setGeometry(180, 84, 76, 84);
    Duration = makeEdit(PeriodBox, "Duration", {14, 27, 36, 24});
    Duration->setToolTip(tr("Sweep Duration"));
    lblSeconds = makeLabel(PeriodBox, "lblSeconds", tr("s"), {54, 31});

    AmplitudeBox = new QGroupBox(TabControl1);
    AmplitudeBox->setObjectName(QStringLiteral("AmplitudeBox"));
    AmplitudeBox->setGeometry(8, 172, 82, 134);
    barAmplitude = new QSlider(Qt::Vertical, AmplitudeBox);
    barAmplitude->setObjectName(QStringLiteral("barAmplitude"));
    barAmplitude->setGeometry(10, 16, 20, 90);
    barAmplitude->setRange(0, 100);
    barAmplitude->setTickInterval(10);
    barAmplitude->setTickPosition(QSlider::TicksRight);
    // Position 0 is at the top, where the level is highest; the keys and the wheel
    // move the knob the way they point.
    barAmplitude->setInvertedAppearance(true);
    barAmplitude->setInvertedControls(true);
    Amplitude = makeEdit(AmplitudeBox, "Amplitude", {7, 106, 28, 24});
    Amplitude->setToolTip(tr("Sets the Amplitude of the generated Signal"));

    PulseBox = new QGroupBox(tr(" Pulsed Tones"), TabControl1);
    PulseBox->setObjectName(QStringLiteral("PulseBox"));
    PulseBox->setGeometry(96, 173, 268, 86);
    PulsedOn = new QCheckBox(PulseBox);
    PulsedOn->setObjectName(QStringLiteral("PulsedOn"));
    PulsedOn->move(99, 2);
    PulsedOn->adjustSize();
    lblPulses = makeLabel(PulseBox, "lblPulses", tr("Pulses"), {11, 20});
    Pulses = makeEdit(PulseBox, "Pulses", {11, 35, 37, 24});
    Pulses->setToolTip(tr("Set the pulses per second you want here. Zero equals no pulses, "
                          "i.e. continuous signal."));
    lblPerSecond = makeLabel(PulseBox, "lblPerSecond", tr("/s"), {51, 39});
    lblDutyCycle = makeLabel(PulseBox, "lblDutyCycle", tr("Duty Cycle"), {69, 20});
    DutyCycle = makeEdit(PulseBox, "DutyCycle", {69, 35, 37, 24});
    DutyCycle->setToolTip(tr("The Duty Cycle is the ratio between signal and silence in a pulse."));
    lblPercent = makeLabel(PulseBox, "lblPercent", tr("%"), {109, 39});
    Pulses->setEnabled(false);
    DutyCycle->setEnabled(false);

    // The controls start with the values every slot starts with.
    const MemoryRecord start;
    // Amplitude gets its 100 in FormCreate, which then copies the controls into every slot; the
    // texts set here therefore replace the start values that the table was built with.
    fInit->setText(fromRecord(start.InitFreq));
    fFinal->setText(fromRecord(start.FinalFreq));
    Duration->setText(fromRecord(start.Duration));
    Pulses->setText(fromRecord(start.Pulses));
    DutyCycle->setText(fromRecord(start.DutyCycle));

    QWidget::setTabOrder(TabControl1->tabBar(), fInit);
    QWidget::setTabOrder(fInit, fFinal);
    QWidget::setTabOrder(fFinal, Logarithmic);
    QWidget::setTabOrder(Logarithmic, Duration);
    QWidget::setTabOrder(Duration, Command);
    QWidget::setTabOrder(Command, Pulses);
    QWidget::setTabOrder(Pulses, DutyCycle);
    QWidget::setTabOrder(DutyCycle, PulsedOn);
    QWidget::setTabOrder(PulsedOn, Amplitude);
    QWidget::setTabOrder(Amplitude, barAmplitude);
}

void TMainForm::createMenus()
{
    auto makeAction = [this](QMenu* menu, const char* name, const QString& text,
                             const QKeySequence& shortcut) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        // The shortcuts act in the whole window, also while an edit has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window as well as to the menu puts it in actions(), the list
        // that eventFilter compares key presses with.
        addAction(action);
        return action;
    };

    File1 = menuBar()->addMenu(tr("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    NewScript1 = makeAction(File1, "NewScript1", tr("&New Script"), QKeySequence(tr("Ctrl+N")));
    File1->addSeparator();
    OpenScript1 = makeAction(File1, "OpenScript1", tr("&Open Script"), QKeySequence(tr("Ctrl+O")));
    AppendScript1 =
        makeAction(File1, "AppendScript1", tr("&Append Script"), QKeySequence(tr("Ctrl+A")));
    SaveScript1 = makeAction(File1, "SaveScript1", tr("&Save Script"), QKeySequence(tr("Ctrl+S")));
    File1->addSeparator();
    Exit1 = makeAction(File1, "Exit1", tr("E&xit"), QKeySequence(tr("Ctrl+X")));

    Edit1 = menuBar()->addMenu(tr("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Copy1 = makeAction(Edit1, "Copy1", tr("&Copy"), QKeySequence(tr("Ctrl+C")));
    Paste1 = makeAction(Edit1, "Paste1", tr("&Paste"), QKeySequence(tr("Ctrl+V")));
    Edit1->addSeparator();
    AddLine1 = makeAction(Edit1, "AddLine1", tr("&Add Line"), QKeySequence(Qt::Key_F3));
    DeleteLine1 = Edit1->addMenu(tr("&Delete..."));
    DeleteLine1->setObjectName(QStringLiteral("DeleteLine1"));

    View1 = menuBar()->addMenu(tr("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Timeline1 = makeAction(View1, "Timeline1", tr("Script &Timeline"), QKeySequence(tr("Ctrl+T")));
}

void TMainForm::connectHandlers()
{
    // textChanged also fires when the program sets a text, so ShowRecord raises m_showing to keep
    // fInitExit from storing. The event filter adds a store when the focus leaves.
    for (QLineEdit* edit : {fInit, fFinal, Duration, Pulses, DutyCycle, Amplitude}) {
        connect(edit, &QLineEdit::textChanged, this, &TMainForm::fInitExit);
        edit->installEventFilter(this);
    }
    connect(Logarithmic, &QCheckBox::toggled, this, &TMainForm::fInitExit);
    Logarithmic->installEventFilter(this);
    connect(PulsedOn, &QCheckBox::toggled, this, &TMainForm::PulsedOnClick);
    PulsedOn->installEventFilter(this);
    connect(barAmplitude, &QSlider::valueChanged, this, &TMainForm::barAmplitudeChange);
    // activated is emitted for the user's choice and not for setCurrentIndex, so code that calls
    // ShowRecord has to call CommandChange itself.
    connect(Command, &QComboBox::activated, this, &TMainForm::CommandChange);

    // Only the user's switches reach here: the program selects tabs with the bar's
    // signals blocked.
    connect(TabControl1->tabBar(), &QTabBar::currentChanged, this, [this](int index) {
        // The order matters: m_currentLine still names the line being left while the controls are
        // stored, and only then moves to the new tab. Were it updated first, the old line's values
        // would overwrite the new line's slot.
        TabControl1Changing();
        m_currentLine = index;
        TabControl1Change();
    });

    connect(NewScript1, &QAction::triggered, this, &TMainForm::NewScript1Click);
    connect(OpenScript1, &QAction::triggered, this, [this] { OpenScript1Click(OpenScript1); });
    connect(AppendScript1, &QAction::triggered, this, [this] { OpenScript1Click(AppendScript1); });
    connect(SaveScript1, &QAction::triggered, this, &TMainForm::SaveScript1Click);
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(Copy1, &QAction::triggered, this, &TMainForm::Copy1Click);
    connect(Paste1, &QAction::triggered, this, &TMainForm::Paste1Click);
    connect(AddLine1, &QAction::triggered, this, &TMainForm::AddLine1Click);
    connect(Edit1, &QMenu::aboutToShow, this, &TMainForm::Edit1Click);
    connect(Timeline1, &QAction::triggered, this, &TMainForm::Timeline1Click);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        fInitExit();
    } else if (event->type() == QEvent::ShortcutOverride) {
        // An edit box would keep Ctrl+C, Ctrl+V, Ctrl+A and Ctrl+X for itself; the
        // menu's shortcuts come first in this window.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : actions()) {
            if (action->shortcut() == pressed) {
                // Returning true keeps the event from the edit box, which could accept it and so
                // claim the key; left unaccepted, the key goes on to the shortcut of the menu
                // action.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

int TMainForm::lineCount() const
{
    return TabControl1->tabBar()->count();
}

void TMainForm::StoreRecord(int index)
{
    MemoryRecord& record = LineRecords[index];
    record.Command = Command->currentIndex();
    record.InitFreq = toRecord(fInit->text());
    record.FinalFreq = toRecord(fFinal->text());
    record.Duration = toRecord(Duration->text());
    record.Amplitude = toRecord(Amplitude->text());
    record.Logarithmic = Logarithmic->isChecked();
    record.PulsedOn = PulsedOn->isChecked();
    record.Pulses = toRecord(Pulses->text());
    record.DutyCycle = toRecord(DutyCycle->text());
    emit linesChanged();
}

void TMainForm::ShowRecord(int index)
{
    // While the flag is set, the change signals raised by the setters below reach fInitExit
    // without effect. Otherwise the first text set would store a mix of new and old values in the
    // current line and announce it.
    const FlagGuard showing(m_showing);
    const MemoryRecord record = LineRecords[index];
    Command->setCurrentIndex(record.Command);
    fInit->setText(fromRecord(record.InitFreq));
    fFinal->setText(fromRecord(record.FinalFreq));
    Duration->setText(fromRecord(record.Duration));
    Amplitude->setText(fromRecord(record.Amplitude));
    Logarithmic->setChecked(record.Logarithmic);
    PulsedOn->setChecked(record.PulsedOn);
    Pulses->setText(fromRecord(record.Pulses));
    DutyCycle->setText(fromRecord(record.DutyCycle));
}

void TMainForm::FormCreate()
{
    setWindowTitle(tr("Varnel Generator Script Editor"));
    AmplitudeBox->setTitle(tr("Level"));
    Amplitude->setText(QStringLiteral("100"));
    Command->setCurrentIndex(kCommandEnd);
    // The loop starts at -1, so the copy buffer takes the controls' values too. Its Command is
    // therefore set back to kNothingCopied afterwards, or Paste would be enabled before anything
    // was copied.
    for (int index = LineRecordTable::kCopyBuffer; index <= LineRecordTable::kLastSlot; ++index)
        StoreRecord(index);
    LineRecords[LineRecordTable::kCopyBuffer].Command = kNothingCopied;
    appendLine();
    selectLine(0);
    CommandChange();
    Edit1Click();
}

void TMainForm::CommandChange()
{
    // Stores first, so that the record has the newly chosen command. After ShowRecord this writes
    // the shown values to the current line, which is how a paste reaches its slot.
    StoreRecord(m_currentLine);
    const int command = Command->currentIndex();
    if (command < 0)
        return;
    const bool sounding = command == kCommandTone || command == kCommandSweep;
    const bool sweep = command == kCommandSweep;
    FreqBox->setVisible(sounding);
    // Tone and Sweep show all four groups, Delay shows PeriodBox alone, and Pause, Repeat and End
    // show none. Hidden edits keep their texts and are still stored.
    PeriodBox->setVisible(sounding || command == kCommandDelay);
    AmplitudeBox->setVisible(sounding);
    PulseBox->setVisible(sounding);
    if (sounding)
        lblInitial->setText(sweep ? tr("Initial") : tr("Frequency"));
    for (QWidget* sweepOnly : {static_cast<QWidget*>(lblFinal), static_cast<QWidget*>(Label14),
                               static_cast<QWidget*>(fFinal), static_cast<QWidget*>(Logarithmic)})
        sweepOnly->setVisible(sweep);
}

void TMainForm::TabControl1Changing()
{
    StoreRecord(m_currentLine);
}

void TMainForm::TabControl1Change()
{
    ShowRecord(m_currentLine);
    CommandChange();
}

void TMainForm::fInitExit()
{
    if (!m_showing)
        StoreRecord(m_currentLine);
}

void TMainForm::PulsedOnClick()
{
    // Also runs when ShowRecord flips the box, so the two edits are enabled to suit the line being
    // shown; the store in fInitExit is held back then.
    Pulses->setEnabled(PulsedOn->isChecked());
    DutyCycle->setEnabled(PulsedOn->isChecked());
    fInitExit();
}

void TMainForm::barAmplitudeChange(int position)
{
    // Position 0 is the highest level, and position 30 gives the text 70. Changing the text raises
    // textChanged, through which fInitExit stores the new level, so nothing is stored here.
    Amplitude->setText(QString::number(100 - position));
}

void TMainForm::AddLine1Click()
{
    if (lineCount() >= LineRecordTable::kMaxLines)
        return;
    appendLine();
    selectLine(lineCount() - 1);
    ShowRecord(m_currentLine);
    CommandChange();
}

void TMainForm::DummyClick(QAction* entry)
{
    const int count = lineCount();
    // The editor always keeps one line: deleting the only one starts a new script.
    if (count == 1) {
        startNewScript();
        return;
    }
    int deleted = -1;
    for (int number = 1; number <= count; ++number) {
        if (entry->text() == lineCaption(number)) {
            deleted = number - 1;
            break;
        }
    }
    if (deleted < 0)
        return;
    LineRecords.removeLine(deleted, count);
    removeLastLine();
    selectLine(0);
    ShowRecord(0);
    CommandChange();
}

void TMainForm::NewScript1Click()
{
    if (!maySaveChanges())
        return;
    startNewScript();
    // Done here and not in startNewScript, which also serves the deletion of the only line: that
    // counts as a change to the same script, so the file name and the saved text stay.
    markSaved(QString());
}

void TMainForm::startNewScript()
{
    removeAllLines();
    appendLine();
    selectLine(0);
    // Only the command is reset; the other fields keep what slot 0 held, so choosing Tone next
    // brings the earlier texts back.
    LineRecords[0].Command = kCommandEnd;
    ShowRecord(0);
    CommandChange();
}

void TMainForm::Copy1Click()
{
    // Copies from the controls, so the selector's index replaces kNothingCopied, and Edit1Click
    // then enables Paste.
    StoreRecord(LineRecordTable::kCopyBuffer);
    Edit1Click();
}

void TMainForm::Paste1Click()
{
    if (LineRecords[LineRecordTable::kCopyBuffer].Command == kNothingCopied)
        return;
    ShowRecord(LineRecordTable::kCopyBuffer);
    CommandChange();
}

void TMainForm::Edit1Click()
{
    Paste1->setEnabled(LineRecords[LineRecordTable::kCopyBuffer].Command != kNothingCopied);
}

void TMainForm::Exit1Click()
{
    // close() sends a close event, so the question about unsaved lines is asked in closeEvent for
    // this path too.
    close();
}

void TMainForm::appendLine()
{
    const QString caption = lineCaption(lineCount() + 1);
    {
        // The first tab added to an empty bar becomes the current one and would emit
        // currentChanged, running the switch handler while the line is still being set up.
        const QSignalBlocker blocker(TabControl1->tabBar());
        TabControl1->tabBar()->addTab(caption);
    }
    QAction* entry = DeleteLine1->addAction(caption);
    connect(entry, &QAction::triggered, this, [this, entry] { DummyClick(entry); });
}

void TMainForm::removeLastLine()
{
    {
        const QSignalBlocker blocker(TabControl1->tabBar());
        // Needs at least one line. If the current tab goes, the bar chooses another, but the
        // blocked signal leaves m_currentLine as it was, so callers must follow with selectLine.
        TabControl1->tabBar()->removeTab(lineCount() - 1);
    }
    // The entry may be the one whose click is running now: delete it afterwards.
    QAction* entry = DeleteLine1->actions().constLast();
    DeleteLine1->removeAction(entry);
    entry->deleteLater();
}

void TMainForm::removeAllLines()
{
    while (lineCount() > 0)
        removeLastLine();
}

void TMainForm::selectLine(int line)
{
    const QSignalBlocker blocker(TabControl1->tabBar());
    TabControl1->tabBar()->setCurrentIndex(line);
    m_currentLine = line;
}

void TMainForm::showError(const QString& text)
{
    m_messages->error(withFullStop(text));
}

void TMainForm::OpenScript1Click(QAction* sender)
{
    // Asked before the dialog, as the lines would be replaced after it; appending
    // loses nothing.
    if (sender == OpenScript1 && !maySaveChanges())
        return;
    const QString fileName = m_dialogs->chooseOpenPath();
    if (fileName.isEmpty())
        return;
    LoadScript(fileName, sender == OpenScript1 ? ScriptLoad::Replace : ScriptLoad::Append);
}

void TMainForm::loadCommandLineScript(const QString& path)
{
    // A path that names no existing file is passed over without a message, and the editor keeps
    // the single End line it started with.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        LoadScript(path, ScriptLoad::Replace);
}

void TMainForm::LoadScript(const QString& fileName, ScriptLoad mode)
{
    std::optional<script::TextLineReader> reader;
    try {
        reader.emplace(script::TextLineReader::openFile(filePath(fileName)));
    } catch (const script::FileError& error) {
        showError(QString::fromStdString(script::fileErrorMessage(error)));
        return;
    }
    // Reads straight into the slots, from 0 when replacing or from the one after the last line
    // when appending. With 3 lines and 2 appended, slots 3 and 4 are filled, result.lineCount is 5
    // and the loop below adds two tabs.
    const ScriptLoadResult result =
        loadScriptLines(LineRecords, mode == ScriptLoad::Replace ? 0 : lineCount(), *reader);
    reader.reset();

    if (mode == ScriptLoad::Replace)
        removeAllLines();
    while (lineCount() < result.lineCount)
        appendLine();
    // Only a replace can get here, as appending starts from at least one line.
    if (lineCount() == 0) {
        // A file without any command line: the script starts anew with one End line.
        startNewScript();
    } else if (result.failedLine >= 0) {
        // The line that stopped the reading stays the current one, as far as it was read.
        selectLine(result.failedLine);
        // Shows the loaded record before anything is stored; calling TabControl1Changing here
        // would write the previous contents of the controls over it.
        TabControl1Change();
    } else {
        selectLine(0);
        TabControl1Change();
    }
    // Opened lines are saved lines. After an error the file holds more than the lines
    // do, so it is not named: saving without a dialog must not cut it short.
    if (mode == ScriptLoad::Replace)
        markSaved(result.error.empty() ? fileName : QString());
    for (const std::string& notice : result.notices)
        m_messages->notice(QString::fromStdString(notice));
    if (!result.error.empty())
        showError(QString::fromStdString(result.error));
}

void TMainForm::SaveScript1Click()
{
    StoreRecord(m_currentLine);
    saveWithDialog();
}

bool TMainForm::saveWithDialog()
{
    QString fileName = m_dialogs->chooseSavePath();
    if (fileName.isEmpty())
        return false;
    // The test is case sensitive: "tune" becomes "tune.vns" and "tune.VNS" becomes "tune.VNS.vns".
    // The dialog is told, so that the name it offers next is that of the file written.
    if (!fileName.endsWith(QStringLiteral(".vns"), Qt::CaseSensitive)) {
        fileName += QStringLiteral(".vns");
        m_dialogs->keepSavePath(fileName);
    }
    return writeScript(fileName);
}

bool TMainForm::writeScript(const QString& fileName)
{
    try {
        script::writeScriptFile(filePath(fileName),
                                scriptLinesFromRecords(LineRecords, lineCount()));
    } catch (const script::FileError& error) {
        showError(QString::fromStdString(script::fileErrorMessage(error)));
        return false;
    } catch (const std::exception& error) {
        showError(QString::fromStdString(error.what()));
        return false;
    }
    // Reached only after the write succeeded. Either handler above shows the message and returns
    // false, leaving the file name and the saved text alone, so the lines are still compared with
    // the last saved state.
    markSaved(fileName);
    return true;
}

// True means that the caller may go on to drop the lines. A save that is cancelled or fails gives
// false, so New, Open and closing stop there and the lines stay in the editor.
bool TMainForm::maySaveChanges()
{
    if (!isModified())
        return true;
    switch (m_messages->askSaveChanges()) {
    case SaveAnswer::Save:
        StoreRecord(m_currentLine);
        // A script that has a file goes back to it; a new one needs a name first.
        return m_fileName.isEmpty() ? saveWithDialog() : writeScript(m_fileName);
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        return false;
    }
    return false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!maySaveChanges()) {
        event->ignore();
        return;
    }
    // On Wayland the timeline is a window of its own, which would keep the program
    // running on its own after the editor: it goes with the editor everywhere.
    if (m_timeline)
        m_timeline->close();
    QMainWindow::closeEvent(event);
}

std::vector<std::string> TMainForm::scriptText() const
{
    try {
        return script::scriptFileLines(scriptLinesFromRecords(LineRecords, lineCount()));
    } catch (const std::invalid_argument&) {
        // A line no save could write: nothing that was saved looks like it.
        return {};
    }
}

bool TMainForm::isModified() const
{
    // Compares texts instead of keeping a changed flag, so typing a value and then restoring it
    // makes the script unmodified again, and the mark in the caption goes.
    return scriptText() != m_savedText;
}

void TMainForm::markSaved(const QString& fileName)
{
    m_fileName = fileName;
    // Must be taken before updateCaption, which compares the lines with this text to decide on the
    // mark. The tabs and records must be final by now, as both go into it.
    m_savedText = scriptText();
    updateCaption();
}

void TMainForm::updateCaption()
{
    // The program's name, then the file's name once there is one, and a mark while
    // the lines are unsaved: "Varnel Generator Script Editor - name.vns*".
    QString caption = tr("Varnel Generator Script Editor");
    if (!m_fileName.isEmpty())
        caption += QStringLiteral(" - ") + QFileInfo(m_fileName).fileName();
    if (isModified())
        caption += u'*';
    setWindowTitle(caption);
}

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void TMainForm::Timeline1Click()
{
    if (!m_timeline) {
        m_timeline = new TimelineWindow(m_generatorOutput, this);
        const auto follow = [this] {
            // Sends the whole script at each linesChanged. Tab switches arrive here as well, since
            // they end in CommandChange, which stores the line and emits the signal.
            m_timeline->showScript(scriptLinesFromRecords(LineRecords, lineCount()), m_currentLine);
        };
        connect(this, &TMainForm::linesChanged, m_timeline, follow);
        // Connecting delivers nothing by itself; this first call fills the new window.
        follow();
        if (onWayland()) {
            // A Wayland compositor places windows itself, and puts a window that belongs
            // to another over it (sway over the whole editor, mutter over its middle).
            // As a window of its own it goes beside the editor: sway tiles it there and
            // mutter puts it where it covers the least.
            m_timeline->winId();
            // windowHandle() is null until the native window exists, which the winId() call before
            // this brings about.
            m_timeline->windowHandle()->setTransientParent(nullptr);
        } else {
            // Below the editor, so that it covers none of the controls.
            m_timeline->move(frameGeometry().left(), geometry().bottom() + 40);
        }
    }
    m_timeline->show();
    // An X11 window manager brings a window forward on request. A Wayland compositor
    // focuses a new window itself and turns a request for a shown one into an urgency
    // mark (sway's red title), so there no request is made.
    if (!onWayland()) {
        m_timeline->raise();
        m_timeline->activateWindow();
    }
}

} // namespace varnel::editor

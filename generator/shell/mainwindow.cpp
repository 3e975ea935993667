#include "generator/shell/mainwindow.h"

#include "generator/audio/taudioout.h"
#include "generator/companions/slidermath.h"
#include "generator/engine/firstfill.h"
#include "generator/engine/outputmessages.h"
#include "generator/engine/parameters.h"
#include "generator/resources/pictures.h"
#include "generator/settings/persistentsettings.h"
#include "generator/settings/settingsstore.h"
#include "generator/shell/aboutbox.h"
#include "generator/shell/exportcommands.h"
#include "generator/shell/filedialogs.h"
#include "generator/shell/focusframedbutton.h"
#include "generator/shell/helpviewer.h"
#include "generator/shell/ledshape.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/outputoptions.h"
#include "generator/shell/ownedwindow.h"
#include "generator/shell/statusreadout.h"
#include "generator/shell/updown.h"
#include "generator/shell/version.h"
#include "generator/shell/waveformlist.h"
#include "scriptformat/conversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>

#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varnel::shell {

namespace {

const QColor kLedIdle(255, 0, 0);
const QColor kLedPlaying(0, 255, 0);
// The longest wait for a soft stop's fall when the window goes. The fall itself lasts
// the ramp time and the device's latency; this only bounds a device that plays slowly.
constexpr qint64 kPlayOutAtCloseMs = 3000;

// Windows keeps its own name in this text; elsewhere it names no system. The stored
// settings hold list indexes, so they read the same on every platform.
#ifdef Q_OS_WIN
const QString kDefaultDeviceItem = QStringLiteral("Default Windows Device");
#else
const QString kDefaultDeviceItem = QStringLiteral("Default Output Device");
#endif

std::string text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

std::string text(const QComboBox* list)
{
    return list->currentText().toStdString();
}

template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, int left, int top,
              int pixelSize = 0)
{
    auto* result = new QLabel(caption, parent);
    result->setObjectName(QString::fromLatin1(name));
    if (pixelSize > 0) {
        QFont font = result->font();
        font.setPixelSize(pixelSize);
        result->setFont(font);
        result->setStyleSheet(QStringLiteral("color: black"));
    }
    result->move(left, top);
    result->adjustSize();
    return result;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& content, int left, int top,
                int width, const QString& hint)
{
    auto* result = place(new QLineEdit(content, parent), name, left, top, width, 21);
    result->setToolTip(hint);
    return result;
}

QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& items, int left, int top,
                    int width, const QString& hint)
{
    auto* result = place(new QComboBox(parent), name, left, top, width, 21);
    result->addItems(items);
    result->setToolTip(hint);
    return result;
}

// The items of one of the engine's lists of output settings, each followed by `unit`.
template <typename Value, std::size_t N>
QStringList itemTexts(const Value (&list)[N], const QString& unit = {})
{
    QStringList texts;
    for (const Value& value : list) {
        if constexpr (std::is_same_v<Value, std::string_view>)
            texts << QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())) + unit;
        else
            texts << QString::number(value) + unit;
    }
    return texts;
}

UpDown* upDown(QLineEdit* associate, const char* name, int minimum, int maximum, int increment,
               int position, const QString& hint)
{
    auto* result =
        new UpDown(associate, minimum, maximum, increment, position, associate->parentWidget());
    result->setObjectName(QString::fromLatin1(name));
    result->setToolTip(hint);
    return result;
}

QAction* action(QMenu* menu, const char* name, const QString& caption,
                const QKeySequence& shortcut = {})
{
    QAction* result = menu->addAction(caption);
    result->setObjectName(QString::fromLatin1(name));
    result->setShortcut(shortcut);
    return result;
}

} // namespace

TfrmGenerator::TfrmGenerator(Dependencies dependencies)
    : m_audioOut(std::make_unique<audio::TAudioOut>(std::move(dependencies.audioBackend))),
      m_settings(std::move(dependencies.settings)), m_messages(std::move(dependencies.messages)),
      m_dialogs(dependencies.dialogs ? std::move(dependencies.dialogs)
                                     : std::make_unique<QtFileDialogs>()),
      m_helpViewer(std::make_unique<HelpViewer>()),
      m_firstParameter(std::move(dependencies.firstParameter))
{
    setObjectName(QStringLiteral("frmGenerator"));
    setWindowTitle(kProductName);
    setWindowIcon(resources::programIcon());
    // Fixed single border: system menu and minimise box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_audioOut->setObjectName(QStringLiteral("AudioOut1"));
    m_audioOut->setFrameRate(22050);

    createControls();
    for (QLineEdit* field : {fEdit, fInit, fFinal, Duration, Amplitude, Pulses, DutyCycle})
        m_initialTexts.emplace_back(field, field->text());
    for (QCheckBox* box : {chkLoop, Logarithmic, PulsedOn})
        m_initialChecks.emplace_back(box, box->isChecked());
    createMenus();
    m_readout = new StatusReadout(statusBar(), *m_audioOut);
    connectHandlers();
    FormCreate();

    m_aboutBox = std::make_unique<TAboutBox>([this](int topic) { m_helpViewer->showTopic(topic); });
    connect(m_aboutBox.get(), &QDialog::finished, this, [this] { setEnabled(true); });

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setOwnerWindow(*m_aboutBox, *this);
    setOwnerWindow(*m_helpViewer, *this);
}

TfrmGenerator::~TfrmGenerator()
{
    // A soft stop at closing is heard to its end: the fall may need fills, and its end
    // is noticed, on the event loop. The output's watchdog ends a stalled device long before
    // the limit.
    QElapsedTimer waited;
    waited.start();
    while (m_audioOut->PlayingOut() && waited.elapsed() < kPlayOutAtCloseMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    // The output's notifications must not reach a half-destroyed window.
    m_audioOut->OnFillBuffer = nullptr;
    m_audioOut->OnStart = nullptr;
    m_audioOut->OnStop = nullptr;
    m_audioOut->StopAtOnce();
}

void TfrmGenerator::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Top row. The LED is created first so that the ON/OFF button lies on top of it;
    // FormCreate frames the button with it.
    LED = place(new LedShape(client), "LED", 530, 28, 83, 32);
    OnButton = place(new FocusFramedButton(tr("ON/OFF"), client), "OnButton", 534, 32, 75, 24);
    OnButton->setToolTip(tr("ON/OFF Switch"));
    OnButton->setCursor(Qt::PointingHandCursor);
    // Drawn as the window's default button; Enter in the fields presses it (see the
    // event filter).
    OnButton->setDefault(true);

    GroupBox1 = place(new QGroupBox(tr(" Presets "), client), "GroupBox1", 16, 8, 445, 58);
    const QString recallHint = tr("Recall Stored Sweep Settings (Right-click to Store)");
    const struct {
        QPushButton** button;
        const char* name;
        QLineEdit** rename;
        const char* renameName;
        int left;
    } memories[] = {{&Mem1, "Mem1", &Mem1Edit, "Mem1Edit", 24},
                    {&Mem2, "Mem2", &Mem2Edit, "Mem2Edit", 123},
                    {&Memory3, "Memory3", &Mem3Edit, "Mem3Edit", 226},
                    {&Memory4, "Memory4", &Mem4Edit, "Mem4Edit", 326}};
    int number = 1;
    for (const auto& memory : memories) {
        *memory.button = place(new QPushButton(tr("Memory %1").arg(number++), GroupBox1),
                               memory.name, memory.left, 19, 90, 25);
        (*memory.button)->setToolTip(recallHint);
        (*memory.button)->setContextMenuPolicy(Qt::CustomContextMenu);
        // The rename field lies 5 pixels inside its button, borderless, in the button's
        // colour; hidden and disabled until a rename begins.
        *memory.rename =
            place(new QLineEdit(GroupBox1), memory.renameName, memory.left + 5, 24, 80, 14);
        (*memory.rename)->setFrame(false);
        (*memory.rename)->setBackgroundRole(QPalette::Button);
        (*memory.rename)->setAutoFillBackground(true);
        (*memory.rename)->hide();
        (*memory.rename)->setEnabled(false);
    }

    // Signal Parameters.
    GroupBox4 =
        place(new QGroupBox(tr(" Signal Parameters "), client), "GroupBox4", 8, 87, 282, 266);
    SignalType = place(new QTabWidget(GroupBox4), "SignalType", 7, 16, 260, 110);
    Constant = new QWidget;
    Constant->setObjectName(QStringLiteral("Constant"));
    Sweep = new QWidget;
    Sweep->setObjectName(QStringLiteral("Sweep"));
    SignalType->addTab(Constant, tr("Constant Frequency"));
    SignalType->addTab(Sweep, tr("Frequency Sweep"));
    SignalType->setCurrentWidget(Sweep);

    const QString stepHint = tr("Change the Frequency in 100Hz Steps");
    Label3 = label(Constant, "Label3", tr("Frequency:"), 14, 29, 12);
    fEdit = edit(Constant, "fEdit", QStringLiteral("1000"), 90, 26, 73,
                 tr("Set the Signal Frequency here"));
    UpDown2 = upDown(fEdit, "UpDown2", 1, 22050, 100, 1000, stepHint);
    Label4 = label(Constant, "Label4", tr("Hz"), 186, 29, 12);

    Label8 = label(Sweep, "Label8", tr("Initial Frequency:"), 8, 9, 12);
    fInit = edit(Sweep, "fInit", QStringLiteral("100"), 118, 6, 65,
                 tr("Set the Sweep Start Frequency here"));
    UpDown6 = upDown(fInit, "UpDown6", 1, 22050, 100, 100, stepHint);
    Label10 = label(Sweep, "Label10", tr("Hz"), 206, 9, 12);
    Label13 = label(Sweep, "Label13", tr("Final Frequency:"), 8, 35, 12);
    fFinal = edit(Sweep, "fFinal", QStringLiteral("10000"), 118, 32, 65,
                  tr("Set the Sweep End Frequency here"));
    UpDown7 = upDown(fFinal, "UpDown7", 1, 22050, 100, 10000, stepHint);
    Label14 = label(Sweep, "Label14", tr("Hz"), 206, 35, 12);
    Logarithmic =
        place(new QCheckBox(tr("Logarithmic Sweep"), Sweep), "Logarithmic", 8, 58, 160, 17);
    Logarithmic->setChecked(true);
    Logarithmic->setToolTip(
        tr("Increases the signal frequency logarithmically with time rather than linearly."));

    lblWave = label(GroupBox4, "lblWave", tr("Wave Form"), 8, 132);
    WaveForm = place(new WaveFormList(20, GroupBox4), "WaveForm", 8, 147, 121, 22);
    WaveForm->setToolTip(tr("Choose the Waveform of the Signal here"));
    WaveForm->setDrawItem([this](QPainter& painter, int index, const QRect& rect) {
        WaveFormDrawItem(painter, index, rect);
    });

    Label2 = label(GroupBox4, "Label2", tr("Level"), 8, 178);
    Amplitude = edit(GroupBox4, "Amplitude", QStringLiteral("100"), 8, 193, 45,
                     tr("Sets the output level of the generated Signal, 100 is maximum, 0 is "
                        "minimum."));
    UpDown1 = upDown(Amplitude, "UpDown1", 0, 100, 1, 100, tr("Change the Amplitude by 1dB"));
    Label16 = label(GroupBox4, "Label16", tr("Period"), 86, 178);
    Duration = edit(GroupBox4, "Duration", QStringLiteral("3"), 86, 193, 41, tr("Tone Duration"));
    UpDown5 =
        upDown(Duration, "UpDown5", 1, 120, 1, 3, tr("Change the Tone Duration in 1 Second Steps"));
    Label9 = label(GroupBox4, "Label9", tr("sec"), 147, 197);
    chkLoop = place(new QCheckBox(tr("Loop"), GroupBox4), "chkLoop", 186, 195, 70, 17);
    chkLoop->setChecked(true);
    chkPositiveOffset = place(new QCheckBox(tr("Positive offset"), GroupBox4), "chkPositiveOffset",
                              11, 226, 160, 17);
    chkPositiveOffset->setToolTip(tr("Shifts the whole signal into the positive half of the "
                                     "output range, so that it has no negative samples."));

    // Pulsed Signal: the caption's leading blanks leave room for the caption-less check
    // box, so that the caption reads as the box's label.
    GroupBox3 = place(new QGroupBox(QStringLiteral("        ") + tr("Pulsed Signal"), client),
                      "GroupBox3", 296, 88, 126, 127);
    PulsedOn = place(new QCheckBox(GroupBox3), "PulsedOn", 8, 1, 17, 14);
    Label5 = label(GroupBox3, "Label5", tr("Pulses/sec"), 12, 24);
    Pulses = edit(GroupBox3, "Pulses", QStringLiteral("0"), 12, 39, 49,
                  tr("Set the pulses per second you want here. Zero equals no pulses, i.e. "
                     "continuous signal."));
    PulsesUpDown = upDown(Pulses, "PulsesUpDown", 0, 120, 1, 0, {});
    Label1 = label(GroupBox3, "Label1", tr("/s"), 82, 43);
    Label7 = label(GroupBox3, "Label7", tr("Duty Cycle"), 12, 70);
    DutyCycle = edit(GroupBox3, "DutyCycle", QStringLiteral("50"), 12, 85, 49,
                     tr("The Duty Cycle is the ratio between signal and silence in a pulse."));
    DutyCycleUpDown = upDown(DutyCycle, "DutyCycleUpDown", 1, 100, 10, 50, {});
    Label6 = label(GroupBox3, "Label6", tr("%"), 82, 89);
    setPulseFieldsEnabled(false);

    // Output Settings.
    GroupBox2 = place(new QGroupBox(tr("Output Settings"), client), "GroupBox2", 428, 88, 213, 257);
    GroupBox2->setToolTip(tr("Settings for slow/fast computers."));
    const QString bufferHint = tr("Increase this value if you have problems getting a smooth "
                                  "tone output. Decrease for faster parameter changes.");
    Label11 = label(GroupBox2, "Label11", tr("Device (Sound Card)"), 16, 22);
    WaveDevice = dropDown(GroupBox2, "WaveDevice", {}, 16, 37, 173,
                          tr("If you have more than one sound card, select your output device "
                             "here"));
    lblBandwidth = label(GroupBox2, "lblBandwidth", tr("Bandwidth [Hz]"), 16, 66);
    FSList = dropDown(GroupBox2, "FSList", itemTexts(engine::kBandwidthTexts), 16, 81, 109,
                      tr("Decrease this value if you have problems getting a smooth tone output. "
                         "Decrease for better signal quality."));
    Label12 = label(GroupBox2, "Label12", tr("Signal resolution [bit]"), 16, 110);
    cboSoundQuality =
        dropDown(GroupBox2, "cboSoundQuality",
                 itemTexts(engine::kResolutions, QStringLiteral(" bit")), 16, 125, 69, {});
    Label15 = label(GroupBox2, "Label15", tr("Buffer Size"), 16, 154);
    BufferSizeEdit = dropDown(GroupBox2, "BufferSizeEdit", itemTexts(engine::kBufferSizes), 16, 169,
                              84, bufferHint);
    Label17 = label(GroupBox2, "Label17", tr("Signal Buffers"), 16, 198);
    Buffers =
        dropDown(GroupBox2, "Buffers", itemTexts(engine::kBufferCounts), 16, 213, 54, bufferHint);
    Image1 = place(new QLabel(GroupBox2), "Image1", 121, 192, 42, 40);
    Image1->setPixmap(resources::programIconPixmap(128));
    Image1->setScaledContents(true);

    // Lies on the top edge of the Output Settings group, above it.
    Button1 = place(new QPushButton(QStringLiteral("?"), client), "Button1", 530, 87, 18, 17);

    // Below the visible client area: never seen, clicked only by the program.
    btnFlash =
        place(new QPushButton(QStringLiteral("btnFlash"), client), "btnFlash", 376, 511, 60, 20);
    // Out of the Tab order too: Space on it would flash the screen.
    btnFlash->setFocusPolicy(Qt::NoFocus);

    // The window's definition has no selection in the lists; the settings load picks
    // one for each.
    for (QComboBox* list : {FSList, cboSoundQuality, BufferSizeEdit, Buffers})
        list->setCurrentIndex(-1);
}

void TfrmGenerator::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = bar->addMenu(tr("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    LoadSweepSettings1 = action(File1, "LoadSweepSettings1", tr("&Load Tone Settings"),
                                QKeySequence(Qt::CTRL | Qt::Key_L));
    SaveSweepSettingsAs1 = action(File1, "SaveSweepSettingsAs1", tr("&Save Tone Settings As..."),
                                  QKeySequence(Qt::CTRL | Qt::Key_S));
    ExportTone1 = action(File1, "ExportTone1", tr("Export &Tone to Sound File..."),
                         QKeySequence(Qt::CTRL | Qt::Key_T));
    ExportScript1 = action(File1, "ExportScript1", tr("Export Script to Sound &File..."));
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    RunScript1 =
        action(File1, "RunScript1", tr("&Run Tone Script"), QKeySequence(Qt::CTRL | Qt::Key_R));
    OpenQuillpad1 = action(File1, "OpenQuillpad1", tr("Open Script &Editor"),
                           QKeySequence(Qt::CTRL | Qt::Key_E));
    File1->addSeparator()->setObjectName(QStringLiteral("N6"));
    Exit1 = action(File1, "Exit1", tr("&Exit"), QKeySequence(Qt::CTRL | Qt::Key_X));

    Recall1 = bar->addMenu(tr("&Tools"));
    Recall1->setObjectName(QStringLiteral("Recall1"));
    FreqSlider1 = action(Recall1, "FreqSlider1", tr("Show &Frequency Slider"),
                         QKeySequence(Qt::CTRL | Qt::Key_F));
    DisableScreensaver =
        action(Recall1, "DisableScreensaver", tr("Disable Screensaver when active"));
    Flashscreenwhenfinished1 =
        action(Recall1, "Flashscreenwhenfinished1", tr("Flash screen when finished"));
    ShowStatusBar1 = action(Recall1, "ShowStatusBar1", tr("Show &Status Bar"));
    for (QAction* item :
         {FreqSlider1, DisableScreensaver, Flashscreenwhenfinished1, ShowStatusBar1})
        item->setCheckable(true);
    ShowStatusBar1->setChecked(true);
    // The window's definition checks these two; the settings load decides at start.
    DisableScreensaver->setChecked(true);
    Flashscreenwhenfinished1->setChecked(true);
    m_outputOptions = new OutputOptionsMenus(*Recall1, this);
    RemoteControl1 = action(Recall1, "RemoteControl1", tr("&Remote Control (SCPI)..."));
    Recall1->addSeparator()->setObjectName(QStringLiteral("N3"));
    OnOff1 = action(Recall1, "OnOff1", tr("On/Off"), QKeySequence(Qt::Key_F5));

    About1 = bar->addMenu(tr("&Help"));
    About1->setObjectName(QStringLiteral("About1"));
    Help1 = action(About1, "Help1", tr("&Main Help"));
    About2 = action(About1, "About2", tr("&About this program..."));

    // Each memory button's pop-up menu: Store and Rename.
    const struct {
        QMenu** menu;
        const char* name;
        QAction** store;
        const char* storeName;
        QAction** rename;
        const char* renameName;
        QPushButton* button;
    } popups[] = {{&PopupMenu1, "PopupMenu1", &Store, "Store", &Rename, "Rename", Mem1},
                  {&PopupMenu2, "PopupMenu2", &Store2, "Store2", &Rename1, "Rename1", Mem2},
                  {&PopupMenu3, "PopupMenu3", &Store3, "Store3", &Rename2, "Rename2", Memory3},
                  {&PopupMenu4, "PopupMenu4", &Store4, "Store4", &Rename3, "Rename3", Memory4}};
    for (const auto& popup : popups) {
        *popup.menu = new QMenu(this);
        (*popup.menu)->setObjectName(QString::fromLatin1(popup.name));
        *popup.store = action(*popup.menu, popup.storeName, tr("Store"));
        *popup.rename = action(*popup.menu, popup.renameName, tr("Rename"));
        QMenu* menu = *popup.menu;
        QPushButton* button = popup.button;
        connect(button, &QWidget::customContextMenuRequested, menu,
                [menu, button](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    }
    Store->setToolTip(tr("Store settings in this memory position"));
    PopupMenu1->setToolTipsVisible(true);

    // F1 inside an open menu: topic 4 on Run Tone Script, topic 3 on About, topic 5
    // elsewhere in the File menu, topic 1 elsewhere.
    for (QMenu* menu : {File1, Recall1, About1})
        menu->installEventFilter(this);
}

void TfrmGenerator::connectHandlers()
{

    // Edits: a change runs on every text change, the program's writes included.
    connect(fEdit, &QLineEdit::textChanged, this, guardedSlot(&TfrmGenerator::fEditChange));
    connect(fInit, &QLineEdit::textChanged, this, guardedSlot(&TfrmGenerator::fInitChange));
    connect(fFinal, &QLineEdit::textChanged, this, guardedSlot(&TfrmGenerator::fFinalChange));
    // The user's edits (keys, paste, undo) of the level come before their change.
    connect(Amplitude, &QLineEdit::textEdited, this, [this] { m_amplitudeTyped = true; });
    connect(Amplitude, &QLineEdit::textChanged, this,
            guardedSlot(&TfrmGenerator::amplitudeTextChanged));
    // Leaving a field is seen by the event filter; Return does not count as leaving.
    for (QLineEdit* field : {fEdit, fInit, fFinal, Pulses, DutyCycle, Duration, Amplitude})
        field->installEventFilter(this);

    // What a fill reads of the controls goes into the tone source as they change, before
    // any handler of the change runs (a handler's message box lets fills run).
    writeFillControls();
    connect(chkLoop, &QCheckBox::toggled, this, &TfrmGenerator::writeFillControls);
    connect(WaveForm, &QComboBox::currentIndexChanged, this, &TfrmGenerator::writeFillControls);
    connect(WaveForm, &QComboBox::currentIndexChanged, this, &TfrmGenerator::enableFrequencyFields);
    connect(SignalType, &QTabWidget::currentChanged, this, &TfrmGenerator::writeFillControls);

    // Check boxes: a click is any change of the check mark, by the user or the program.
    connect(chkLoop, &QCheckBox::toggled, this, guardedSlot(&TfrmGenerator::fEditExit));
    connect(chkPositiveOffset, &QCheckBox::toggled, this, guardedSlot(&TfrmGenerator::fEditExit));
    connect(PulsedOn, &QCheckBox::toggled, this, guardedSlot(&TfrmGenerator::PulsedOnClick));
    GroupBox3->installEventFilter(this);

    // Lists: only the user's choice runs a handler; a selection in code runs nothing.
    connect(WaveForm, &QComboBox::activated, this, guardedSlot(&TfrmGenerator::fEditExit));
    connect(WaveDevice, &QComboBox::activated, this, guardedSlot(&TfrmGenerator::fEditExit));
    connect(FSList, &QComboBox::activated, this, guardedSlot(&TfrmGenerator::FSListChange));
    connect(cboSoundQuality, &QComboBox::activated, this,
            guardedSlot(&TfrmGenerator::cboSoundQualityChange));
    for (QComboBox* list : {static_cast<QComboBox*>(WaveForm), WaveDevice, FSList, cboSoundQuality,
                            BufferSizeEdit, Buffers}) {
        list->installEventFilter(this);
        // The wheel must not give a list the focus on its way to changing it.
        list->setFocusPolicy(Qt::StrongFocus);
    }

    // The user's click on a tab, before the page changes.
    connect(SignalType->tabBar(), &QTabBar::tabBarClicked, this,
            guardedSlot(&TfrmGenerator::SignalTypeChanging));

    connect(OnButton, &QPushButton::clicked, this, guardedSlot(&TfrmGenerator::OnButtonClick));
    connectPresetHandlers();
    connect(OnOff1, &QAction::triggered, this, guardedSlot(&TfrmGenerator::OnButtonClick));
    connect(RunScript1, &QAction::triggered, this, &TfrmGenerator::runScriptRequested);
    connect(OpenQuillpad1, &QAction::triggered, this, &TfrmGenerator::openScriptEditorRequested);
    connect(ExportTone1, &QAction::triggered, this, guardedSlot(&TfrmGenerator::ExportTone1Click));
    connect(ExportScript1, &QAction::triggered, this,
            guardedSlot(&TfrmGenerator::ExportScript1Click));
    connect(Button1, &QPushButton::clicked, this, &TfrmGenerator::Button1Click);
    connect(btnFlash, &QPushButton::clicked, this, &TfrmGenerator::btnFlashClick);
    // Checkable items flip their own mark before these run; "Flash screen when
    // finished" needs nothing more, its mark is read when a tone ends.
    connect(FreqSlider1, &QAction::triggered, this, guardedSlot(&TfrmGenerator::FreqSlider1Click));
    connect(DisableScreensaver, &QAction::triggered, this,
            guardedSlot(&TfrmGenerator::DisableScreensaverClick));
    // The bar follows the mark, also when the settings load sets it.
    connect(ShowStatusBar1, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
    connect(RemoteControl1, &QAction::triggered, this, &TfrmGenerator::RemoteControl1Click);
    connect(Exit1, &QAction::triggered, this, &TfrmGenerator::Exit1Click);
    connect(Help1, &QAction::triggered, this, &TfrmGenerator::Help1Click);
    connect(About2, &QAction::triggered, this, &TfrmGenerator::About1Click);
    // Enter on a focused button or check box is a click on it, not on ON/OFF (which
    // takes Enter itself).
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button != OnButton &&
            (qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button)))
            button->installEventFilter(this);
    }
    // Shift+F10 opens the focused control's menu (a memory button's Store and Rename),
    // as the Menu key does.
    auto* contextMenu = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(contextMenu, &QShortcut::activated, this, [] {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return;
        const QPoint at = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
        QCoreApplication::sendEvent(focused, &menuEvent);
    });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { m_helpViewer->showTopic(1); });

    // The output fills from the tone source, on this thread; the readout follows the
    // fills. The output's notifications arrive through the event loop.
    m_tone.setFillObserver(
        [this](const engine::EngineState& before, const engine::FillSettings& settings,
               std::uint64_t frames) { m_readout->filled(before, settings, frames); });
    m_audioOut->OnFillBuffer = [this](std::uint8_t* Buffer, std::int32_t& Size) {
        return AudioOut1FillBuffer(Buffer, Size);
    };
    m_audioOut->OnStart = [this] { guarded([this] { AudioOut1Start(); }); };
    m_audioOut->OnStop = [this] { guarded([this] { AudioOut1Stop(); }); };
}

void TfrmGenerator::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        // Conversion, format and file errors alike end the handler and are shown.
        m_messages->error(QString::fromStdString(error.what()));
    }
}

std::function<void()> TfrmGenerator::guardedSlot(void (TfrmGenerator::*handler)())
{
    return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
}

bool TfrmGenerator::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

bool TfrmGenerator::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Leaving a field for another control of this window; a focus that goes to
        // another window, a menu or a pop-up comes back and is not a leave.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason)
            break;
        // A page change moves the focus (and runs a leave handler) after the new page
        // is current but before the tab widget tells of it.
        writeFillControls();
        if (const int slot = renameSlotOf(watched); slot >= 0)
            guarded([this, slot] { finishRename(slot); });
        else if (watched == Amplitude)
            guarded([this] { AmplitudeExit(); });
        else if (qobject_cast<QLineEdit*>(watched))
            guarded([this] { fEditExit(); });
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F1 && qobject_cast<QMenu*>(watched)) {
            // An item without a topic of its own takes its menu's, and a menu without
            // one the window's.
            const QAction* item = static_cast<QMenu*>(watched)->activeAction();
            int topic = 1;
            if (item == RunScript1)
                topic = 4;
            else if (item == About2)
                topic = 3;
            else if (watched == File1)
                topic = 5;
            m_helpViewer->showTopic(topic);
            return true;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (const int slot = renameSlotOf(watched); slot >= 0) {
            guarded([this, slot, key] { finishRenameOnEnter(slot, key); });
            // Enter ends the rename there and presses nothing.
            if (enter)
                return true;
            break;
        }
        if (enter && qobject_cast<QAbstractButton*>(watched)) {
            static_cast<QAbstractButton*>(watched)->click();
            return true;
        }
        // The ON/OFF button is the window's default button (except while a preset is
        // renamed): Enter in a field or list presses it.
        if (enter && OnButton->isDefault() && !qobject_cast<QMenu*>(watched)) {
            guarded([this] { OnButtonClick(); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A click on a label or a disabled field inside the group reaches the group too;
        // only its own free area counts as a click on it.
        if (watched == GroupBox3 &&
            !GroupBox3->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            guarded([this] { fEditExit(); });
        break;
    case QEvent::Wheel:
        // A list changes by the wheel only when it has the focus, so that a wheel turned
        // while the pointer rests on one changes nothing (the up-downs ignore the wheel).
        if (qobject_cast<QComboBox*>(watched) && !static_cast<QWidget*>(watched)->hasFocus())
            return true;
        break;
    case QEvent::ShortcutOverride:
        // An edit box keeps Ctrl+X, Ctrl+E and others for itself; the menu's shortcuts
        // come first in this window.
        if (!qobject_cast<QMenu*>(watched) &&
            menuShortcut(static_cast<QKeyEvent*>(event)->keyCombination())) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmGenerator::FormCreate()
{
    // The wave form pictures, one item each; the item index is the wave form number.
    WaveForm->clear();
    for (const engine::WaveForm waveForm : engine::kWaveForms) {
        m_waveFormPictures[static_cast<std::size_t>(engine::waveFormItem(waveForm))] =
            resources::waveFormPicture(waveForm);
        WaveForm->addItem(tr(engine::waveFormName(waveForm).data()));
    }
    // The client area ends 20 pixels below the signal parameters; the LED frames
    // the ON/OFF button by 4 pixels on every side.
    centralWidget()->setFixedSize(652, GroupBox4->y() + GroupBox4->height() + 20);
    LED->setGeometry(OnButton->geometry().adjusted(-4, -4, 4, 4));
    // Sine on the Constant page, selected in code, which runs no handler.
    WaveForm->setCurrentIndex(0);
    SignalType->setCurrentWidget(Constant);
    // The device list: index = device number + 1; index 0 is the system's default device.
    const QStringList devices = m_audioOut->OutputDeviceNames();
    WaveDevice->clear();
    WaveDevice->addItem(kDefaultDeviceItem);
    for (const QString& name : devices)
        WaveDevice->addItem(name);
    WaveDevice->setCurrentIndex(0);
    m_audioOut->setWaveDevice(WaveDevice->currentIndex() - 1);
    if (devices.size() == 1) {
        WaveDevice->hide();
        Label11->hide();
    }
    // The presets' defaults, then the remembered settings; the resolution and the
    // bandwidth they chose reach the output and the engine.
    fillMemoryPresets();
    LoadRegistrySettings();
    cboSoundQualityChange();
    m_tone.state().SampleRate = engine::deriveSampleRate(text(FSList));
    // A tone settings file named on the command line goes over all of that.
    loadToneSettingsParameter();
    OnButton->setFocus();
}

void TfrmGenerator::fillMemoryPresets()
{
    int number = 1;
    for (settings::MemoryRecord& preset : m_memoryPresets) {
        preset.Name = "Memory " + std::to_string(number++);
        preset.fEdit = text(fEdit);
        preset.InitFreq = text(fInit);
        preset.FinalFreq = text(fFinal);
        preset.ActivePage = sweepPageActive() ? "sweep" : "constant";
        preset.Duration = text(Duration);
        preset.Amplitude = text(Amplitude);
        preset.Loop = chkLoop->isChecked();
        preset.Pulses = text(Pulses);
        preset.DutyCycle = text(DutyCycle);
        preset.Logarithmic = Logarithmic->isChecked();
        preset.WaveForm = 0;
        preset.PositiveOffset = false;
    }
}

void TfrmGenerator::FormActivate()
{
    const QString title = kProductName + QLatin1Char(' ') + kVersionText;
    setApplicationTitle(title);
    setWindowTitle(title);
    setPulseFieldsEnabled(PulsedOn->isChecked());
}

void TfrmGenerator::closeEvent(QCloseEvent* event)
{
    // A disabled window cannot be closed: a script run (whose dialog's Cancel ends it)
    // or the About box holds it. The window manager's close box still asks.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    FormClose();
    m_aboutBox->close();
    m_helpViewer->close();
    event->accept();
}

void TfrmGenerator::FormClose()
{
    // The program is ending: its last stop notification must not flash the screen.
    m_noFlashAtNextStop = m_audioOut->Active();
    stopsignal();
    SaveRegistrySettings();
}

void TfrmGenerator::LoadRegistrySettings()
{
    const settings::PersistentSettings settings = settings::readPersistentSettings(*m_settings);
    FSList->setCurrentIndex(settings.Fs);
    Buffers->setCurrentIndex(settings.Buffers);
    BufferSizeEdit->setCurrentIndex(settings.BufferSize);
    cboSoundQuality->setCurrentIndex(settings.SoundQ);
    WaveForm->setCurrentIndex(settings.WaveForm);
    Flashscreenwhenfinished1->setChecked(settings.Flashscreenwhenfinished);
    DisableScreensaver->setChecked(settings.DisableScreensaver);
    FreqSlider1->setChecked(settings.FreqSlider1);
    chkPositiveOffset->setChecked(settings.PositiveOffset);
    const settings::OutputOptionSettings options = settings::readOutputOptionSettings(*m_settings);
    m_outputOptions->setRampTime(options.RampTime);
    m_outputOptions->setChannels(static_cast<engine::OutputChannels>(options.Channels));
    m_outputOptions->setExactLength(options.ExactLength);
    ShowStatusBar1->setChecked(settings.StatusBar);
    m_remoteControl = settings::readRemoteControlSettings(*m_settings);
}

void TfrmGenerator::SaveRegistrySettings()
{
    settings::PersistentSettings settings;
    settings.Fs = FSList->currentIndex();
    settings.Buffers = Buffers->currentIndex();
    settings.BufferSize = BufferSizeEdit->currentIndex();
    settings.SoundQ = cboSoundQuality->currentIndex();
    settings.WaveForm = WaveForm->currentIndex();
    settings.Flashscreenwhenfinished = Flashscreenwhenfinished1->isChecked();
    settings.DisableScreensaver = DisableScreensaver->isChecked();
    settings.FreqSlider1 = FreqSlider1->isChecked();
    settings.PositiveOffset = chkPositiveOffset->isChecked();
    settings::writeOutputOptionSettings(*m_settings,
                                        {m_outputOptions->RampTime(),
                                         static_cast<std::int32_t>(m_outputOptions->Channels()),
                                         m_outputOptions->ExactLength()});
    settings::writeRemoteControlSettings(*m_settings, m_remoteControl);
    settings.StatusBar = ShowStatusBar1->isChecked();
    // The window closes whether or not the settings could be kept.
    if (settings::writePersistentSettings(*m_settings, settings))
        return;
    const QString location = m_settings->location();
    m_messages->notice(location.isEmpty() ? tr("The output settings could not be saved.")
                                          : tr("The output settings could not be saved in \"%1\".")
                                                .arg(QDir::toNativeSeparators(location)));
}

void TfrmGenerator::Exit1Click()
{
    close();
}

void TfrmGenerator::Help1Click()
{
    m_helpViewer->showTopic(1);
}

void TfrmGenerator::Button1Click()
{
    m_helpViewer->showTopic(2);
}

void TfrmGenerator::About1Click()
{
    setEnabled(false);
    m_aboutBox->show();
}

void TfrmGenerator::WaveFormDrawItem(QPainter& painter, int index, const QRect& rect)
{
    painter.fillRect(rect, painter.brush());
    int textOffset = 24;
    if (engine::waveFormOfItem(index)) {
        const QImage& picture = m_waveFormPictures[static_cast<std::size_t>(index)];
        painter.drawImage(
            QRect(rect.left() + 2, rect.top() + 3, picture.width(), picture.height() + 1), picture);
        textOffset = picture.width() + 8;
    }
    painter.drawText(QRect(rect.left() + textOffset, rect.top() + 1, rect.width() - textOffset,
                           rect.height() - 1),
                     Qt::AlignLeft | Qt::AlignTop, WaveForm->itemText(index));
}

void TfrmGenerator::setOutputSettingsEnabled(bool enabled)
{
    for (QWidget* control : {FSList, Buffers, BufferSizeEdit, WaveDevice, cboSoundQuality})
        control->setEnabled(enabled);
    m_outputOptions->setChannelsEnabled(enabled);
}

void TfrmGenerator::setPulseFieldsEnabled(bool enabled)
{
    for (QWidget* control :
         {static_cast<QWidget*>(Pulses), static_cast<QWidget*>(PulsesUpDown),
          static_cast<QWidget*>(DutyCycle), static_cast<QWidget*>(DutyCycleUpDown)})
        control->setEnabled(enabled);
}

bool TfrmGenerator::menuShortcut(QKeyCombination pressed) const
{
    const QKeySequence sequence(pressed);
    for (const QMenu* menu : {File1, Recall1, About1}) {
        for (const QAction* item : menu->actions()) {
            if (!item->shortcut().isEmpty() && item->shortcut() == sequence)
                return true;
        }
    }
    return false;
}

bool TfrmGenerator::sweepPageActive() const
{
    return SignalType->currentWidget() == Sweep;
}

// ---- Signal parameters ---------------------------------------------------------------

namespace {

// A frequency field keeps any text that reads as a number; a non-empty text that does
// not is replaced by the field's default at once.
void replaceIfNoNumber(QLineEdit* field, std::string_view fallback)
{
    if (const std::optional<std::string> replacement =
            engine::frequencyTextOnChange(text(field), fallback))
        field->setText(QString::fromStdString(*replacement));
}

} // namespace

void TfrmGenerator::fEditChange()
{
    replaceIfNoNumber(fEdit, engine::kDefaultFEdit);
}

void TfrmGenerator::fInitChange()
{
    replaceIfNoNumber(fInit, engine::kDefaultFInit);
}

void TfrmGenerator::fFinalChange()
{
    replaceIfNoNumber(fFinal, engine::kDefaultFFinal);
}

void TfrmGenerator::fEditExit()
{
    // Every frequency text must read as a number; an empty one takes the default too.
    // A text that stays is not written again, which would move the caret to its end and
    // clear the field's undo history.
    for (const auto& [field, fallback] :
         {std::pair{fEdit, engine::kDefaultFEdit}, std::pair{fInit, engine::kDefaultFInit},
          std::pair{fFinal, engine::kDefaultFFinal}}) {
        const QString valid =
            QString::fromStdString(engine::validFrequencyText(text(field), fallback));
        if (field->text() != valid)
            field->setText(valid);
    }
    // The output device, the sample rate and the pulse rate.
    engine::EngineState& state = m_tone.state();
    m_audioOut->setWaveDevice(WaveDevice->currentIndex() - 1);
    state.SampleRate = engine::deriveSampleRate(text(FSList));
    state.PulsesPerSecond = engine::derivePulsesPerSecond(text(Pulses));
    // The check mark follows the pulse count; a change runs PulsedOnClick here.
    const bool pulsed = engine::pulsedOnForRate(state.PulsesPerSecond);
    if (PulsedOn->isChecked() != pulsed)
        PulsedOn->setChecked(pulsed);
    // The duty cycle and the offset are taken whatever the range check below says.
    state.DutyFraction = engine::deriveDutyFraction(text(DutyCycle));
    state.OffsetEnabled = chkPositiveOffset->isChecked();
    // All three frequencies must lie inside the band, on either page. A rejected
    // value stops a playing tone and leaves the frequency and duration state as it was.
    if (!engine::frequenciesInRange(text(fEdit), text(fInit), text(fFinal), state.SampleRate)) {
        if (m_audioOut->Active())
            stopsignal();
        return;
    }
    // Accepted frequencies move the slider and give the duration and frequency state.
    if (FreqSlider1->isChecked())
        emit sliderPositionChanged(companions::sliderPosition(engine::IntlStrToFloat(text(fEdit))));
    state.SamplesPerTone = engine::deriveSamplesPerTone(text(Duration), state.SampleRate);
    engine::deriveFrequencies(state, sweepPageActive(), text(fEdit), text(fInit), text(fFinal),
                              Logarithmic->isChecked());
}

void TfrmGenerator::AmplitudeChange()
{
    // A corrected text runs this handler again, which finishes the job.
    if (const std::optional<std::string> corrected =
            engine::amplitudeTextCorrection(text(Amplitude)))
        Amplitude->setText(QString::fromStdString(*corrected));
    // A text inside the range that is no whole number ("50.5") raises the conversion
    // error here, and the level factor keeps its value.
    m_tone.state().LevelFactor = engine::levelFactorForText(text(Amplitude));
}

void TfrmGenerator::amplitudeTextChanged()
{
    // A half-typed level would otherwise become "100", full scale, at the first key.
    const bool typed = std::exchange(m_amplitudeTyped, false);
    if (typed && !engine::isWholeLevelText(text(Amplitude)))
        return;
    AmplitudeChange();
}

void TfrmGenerator::AmplitudeExit()
{
    Amplitude->setText(QString::fromStdString(engine::amplitudeExitText(text(Amplitude))));
}

void TfrmGenerator::PulsedOnClick()
{
    const bool pulsed = PulsedOn->isChecked();
    setPulseFieldsEnabled(pulsed);
    Pulses->setText(QString::fromStdString(engine::pulsesTextForPulsedOn(pulsed, text(Pulses))));
    fEditExit();
}

void TfrmGenerator::SignalTypeChanging()
{
    fInit->setEnabled(true);
    fFinal->setEnabled(true);
    Logarithmic->setEnabled(true);
}

// ---- Playback --------------------------------------------------------------------------

void TfrmGenerator::OnButtonClick()
{
    if (m_audioOut->Active()) {
        m_noFlashAtNextStop = true;
        stopsignal();
        return;
    }
    fEditExit();
    // A frequency the range check refuses would play the tone of the last accepted one,
    // not the one shown: the start is refused and the user told what to change. A script
    // run ends there, as after a failed start.
    if (const QString refusal = frequencyRangeRefusal(); !refusal.isEmpty()) {
        m_messages->error(refusal);
        m_scriptStepBusy = false;
        emit outputFailed();
        return;
    }
    const engine::OutputChannels channels = m_outputOptions->Channels();
    const engine::EngineState& state = m_tone.state();
    m_tone.start({engine::rampSamples(m_outputOptions->RampTime(), state.SampleRate), channels,
                  m_audioOut->Quantization(), state.OffsetEnabled},
                 m_outputOptions->ExactLength());
    m_readout->toneStarting();
    setOutputSettingsEnabled(false);
    // A soft stop's fall is the output's: it starts at the sample heard next, not after
    // the queue.
    m_audioOut->setFallFrames(engine::rampSamples(m_outputOptions->RampTime(), state.SampleRate));
    m_audioOut->setStereo(channels != engine::OutputChannels::Mono);
    m_audioOut->setExactLength(m_outputOptions->ExactLength());
    m_audioOut->setFrameRate(state.SampleRate);
    m_audioOut->setNumBuffers(script::strToInt(text(Buffers)));
    // A buffer lasts as long in stereo as in mono: twice the bytes for the same frames.
    m_audioOut->setBufferSize(script::strToInt(text(BufferSizeEdit)) *
                              engine::channelCount(channels));
    if (m_audioOut->Start())
        return;

    showSoundcardError(m_audioOut->ErrorMessage());
    stopsignal();
    m_scriptStepBusy = false;
    emit outputFailed();
    // Back in the stopped state even when the output never opened and no stop
    // notification will come.
    setOutputSettingsEnabled(true);
}

QString TfrmGenerator::frequencyRangeRefusal() const
{
    const std::optional<std::string> refusal = engine::frequencyRangeRefusal(
        text(fEdit), text(fInit), text(fFinal), m_tone.state().SampleRate);
    return refusal ? QString::fromStdString(*refusal) : QString();
}

void TfrmGenerator::showSoundcardError(const QString& reason)
{
    ++m_outputFailures;
    // The system message goes on a line of its own.
    m_messages->notice(QString::fromUtf8(engine::kSoundcardErrorLead.data(),
                                         qsizetype(engine::kSoundcardErrorLead.size())) +
                       reason);
}

void TfrmGenerator::stopsignal()
{
    // A soft stop's fall is played by the output while the window is already stopped.
    if (m_tone.ramped() && m_audioOut->Active()) {
        m_audioOut->StopWithFall();
        return;
    }
    m_audioOut->StopAtOnce();
}

bool TfrmGenerator::AudioOut1FillBuffer(std::uint8_t* Buffer, std::int32_t& Size)
{
    return m_tone.fill(Buffer, Size);
}

void TfrmGenerator::AudioOut1Start()
{
    LED->setBrushColor(kLedPlaying);
    m_scriptStepBusy = true;
    emit screensaverConditionsChanged(true, DisableScreensaver->isChecked());
}

void TfrmGenerator::AudioOut1Stop()
{
    emit screensaverConditionsChanged(false, DisableScreensaver->isChecked());
    // A device lost while playing is no end of the tone: the user learns why instead
    // of seeing a flash, and a script run ends as after a failed start.
    const QString lost = m_audioOut->StopError();
    const bool flash =
        Flashscreenwhenfinished1->isChecked() && !m_noFlashAtNextStop && lost.isEmpty();
    m_noFlashAtNextStop = false;
    if (flash)
        btnFlashClick();
    setOutputSettingsEnabled(true);
    LED->setBrushColor(kLedIdle);
    if (!lost.isEmpty()) {
        showSoundcardError(lost);
        emit outputFailed();
    }
    m_scriptStepBusy = false;
}

void TfrmGenerator::writeFillControls()
{
    m_tone.setLoop(chkLoop->isChecked());
    m_tone.setWaveForm(engine::waveFormOfItem(WaveForm->currentIndex()));
    m_tone.setSweepPageActive(sweepPageActive());
}

void TfrmGenerator::enableFrequencyFields()
{
    const std::optional<engine::WaveForm> waveForm =
        engine::waveFormOfItem(WaveForm->currentIndex());
    const bool noise = waveForm && engine::isNoise(*waveForm);
    SignalType->setEnabled(!noise);
    SignalType->setToolTip(noise ? tr("A noise has no frequency: the frequency fields and the "
                                      "sweep do not apply while one is selected.")
                                 : QString());
}

void TfrmGenerator::ExportTone1Click()
{
    // The fields count as left, as a start would take them.
    fEditExit();
    if (const QString refusal = frequencyRangeRefusal(); !refusal.isEmpty()) {
        m_messages->error(refusal);
        return;
    }
    const QString target = m_dialogs->ExportDialog(this);
    if (target.isEmpty())
        return;
    render::ToneTexts tone;
    tone.signal = {text(fEdit),
                   text(fInit),
                   text(fFinal),
                   text(Duration),
                   text(Pulses),
                   text(DutyCycle),
                   text(FSList),
                   sweepPageActive(),
                   Logarithmic->isChecked(),
                   PulsedOn->isChecked(),
                   chkPositiveOffset->isChecked()};
    tone.level = text(Amplitude);
    tone.waveForm = engine::waveFormOfItem(WaveForm->currentIndex());
    tone.quantization = m_audioOut->Quantization();
    tone.rampMs = m_outputOptions->RampTime();
    tone.channels = m_outputOptions->Channels();
    showExportResult(*m_messages, exportTone(this, tone, target));
}

void TfrmGenerator::ExportScript1Click()
{
    const QString script = m_dialogs->ExportScriptDialog(this);
    if (script.isEmpty())
        return;
    const QString target = m_dialogs->ExportDialog(this);
    if (target.isEmpty())
        return;
    render::ScriptOutput output;
    output.bandwidth = text(FSList);
    output.waveForm = engine::waveFormOfItem(WaveForm->currentIndex());
    output.quantization = m_audioOut->Quantization();
    output.positiveOffset = chkPositiveOffset->isChecked();
    output.rampMs = m_outputOptions->RampTime();
    output.channels = m_outputOptions->Channels();
    // A line the output would refuse is refused by the same buffers.
    output.buffers = {script::strToInt(text(BufferSizeEdit)), script::strToInt(text(Buffers)),
                      m_outputOptions->ExactLength()};
    showExportResult(*m_messages, exportScript(this, output, script, target));
}

void TfrmGenerator::FSListChange()
{
    engine::EngineState& state = m_tone.state();
    state.SampleRate = engine::deriveSampleRate(text(FSList));
    const std::int32_t limit = state.SampleRate / 2;
    emit sliderRangeChanged(companions::sliderMaximum(state.SampleRate), QString::number(limit));
    // Frequencies above the new band come down to its edge, where the range check still
    // rejects them until the user enters a lower one.
    for (QLineEdit* field : {fEdit, fInit, fFinal}) {
        if (const auto lowered = engine::frequencyTextInBand(text(field), state.SampleRate))
            field->setText(QString::fromStdString(*lowered));
    }
    fEditExit();
}

void TfrmGenerator::applyOutputRateToSlider()
{
    try {
        FSListChange();
    } catch (const std::runtime_error& error) {
        m_messages->error(QString::fromStdString(error.what()));
    }
}

void TfrmGenerator::cboSoundQualityChange()
{
    m_audioOut->setQuantization(engine::resolutionOfItem(cboSoundQuality->currentIndex()));
    m_tone.setQuantization(m_audioOut->Quantization());
}

void TfrmGenerator::btnFlashClick()
{
    emit flashRequested();
}

void TfrmGenerator::FreqSlider1Click()
{
    emit frequencySliderToggled(FreqSlider1->isChecked());
}

void TfrmGenerator::showRestoredSlider()
{
    if (FreqSlider1->isChecked())
        emit frequencySliderToggled(true);
}

void TfrmGenerator::screensaverUnavailable()
{
    DisableScreensaver->setStatusTip(
        tr("This desktop offers no way to keep its screensaver off: the option has no effect"));
}

void TfrmGenerator::DisableScreensaverClick()
{
    emit screensaverConditionsChanged(m_audioOut->Active(), DisableScreensaver->isChecked());
}

// ---- Script runs -----------------------------------------------------------------------

void TfrmGenerator::writeToneLine(const ToneLineFields& fields)
{
    SignalType->setCurrentWidget(Constant);
    repaint();
    chkLoop->setChecked(false);
    fEdit->setText(fields.frequency);
    Duration->setText(fields.duration);
    Pulses->setText(fields.pulses);
    DutyCycle->setText(fields.dutyCycle);
    Amplitude->setText(fields.level);
}

void TfrmGenerator::writeSweepLine(const SweepLineFields& fields)
{
    SignalType->setCurrentWidget(Sweep);
    repaint();
    chkLoop->setChecked(false);
    fInit->setText(fields.initialFrequency);
    fFinal->setText(fields.finalFrequency);
    Duration->setText(fields.duration);
    Pulses->setText(fields.pulses);
    DutyCycle->setText(fields.dutyCycle);
    Amplitude->setText(fields.level);
    Logarithmic->setChecked(fields.logarithmic);
}

bool TfrmGenerator::outputActive() const
{
    return m_audioOut->Active();
}

void TfrmGenerator::setWindowEnabled(bool enabled)
{
    setEnabled(enabled);
}

bool TfrmGenerator::loopChecked() const
{
    return chkLoop->isChecked();
}

void TfrmGenerator::restoreLoop(bool checked)
{
    chkLoop->setChecked(checked);
}

// ---- Frequency slider ------------------------------------------------------------------

QString TfrmGenerator::frequencyText() const
{
    return fEdit->text();
}

void TfrmGenerator::setFrequencyText(const QString& text)
{
    fEdit->setText(text);
}

void TfrmGenerator::selectConstantPage()
{
    SignalType->setCurrentWidget(Constant);
}

int TfrmGenerator::sampleRate() const
{
    return m_tone.state().SampleRate;
}

void TfrmGenerator::sliderClosed()
{
    FreqSlider1->setChecked(false);
}

void TfrmGenerator::showError(const QString& message)
{
    m_messages->error(message);
}

} // namespace varnel::shell

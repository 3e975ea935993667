#include "generator/companions/frequencyslider.h"

#include "generator/companions/slidermath.h"
#include "generator/engine/parameters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QSlider>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace varnel::companions {

namespace {

// Design metrics, in pixels at 96 dpi.
constexpr int kClientWidth = 770;
constexpr int kClientHeight = 71;

constexpr int kWindowFontPixels = 10;
constexpr int kEditFontPixels = 13;
constexpr int kInitialSampleRate = 22050;
constexpr int kInitialMinFrequency = 20;

std::string toStd(const QString& text)
{
    return text.toStdString();
}

QString frequencyText(int position)
{
    return QString::number(sliderFrequency(position));
}

} // namespace

TfrmFrequencySlider::TfrmFrequencySlider(FrequencySliderHost& host, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_host(host), MinFreqEdit(new QLineEdit(QString::number(kInitialMinFrequency), this)),
      MaxFreqEdit(new QLineEdit("11025", this)), FreqSlider(new QSlider(Qt::Horizontal, this))
{
    setObjectName("frmFrequencySlider");
    setWindowTitle("Frequency Control");
    QFont windowFont = font();
    windowFont.setPixelSize(kWindowFontPixels);
    setFont(windowFont);

    FreqSlider->setObjectName("FreqSlider");
    FreqSlider->setGeometry(4, 1, 571, 23);
    // The left end is the frequency MinFreqEdit shows from the start. The right end
    // matches MaxFreqEdit's first text until the main window applies its output rate,
    // which it does as soon as this window exists.
    FreqSlider->setRange(sliderPosition(kInitialMinFrequency), sliderMaximum(kInitialSampleRate));
    FreqSlider->setValue(FreqSlider->minimum());
    // A tick every tenth of a decade; arrows move one position, Page Up/Down two.
    FreqSlider->setTickPosition(QSlider::TicksBelow);
    FreqSlider->setTickInterval(100);
    FreqSlider->setSingleStep(1);
    FreqSlider->setPageStep(2);

    QFont editFont = font();
    editFont.setPixelSize(kEditFontPixels);
    MinFreqEdit->setObjectName("MinFreqEdit");
    MinFreqEdit->setGeometry(9, 27, 56, 24);
    MinFreqEdit->setFont(editFont);
    MaxFreqEdit->setObjectName("MaxFreqEdit");
    MaxFreqEdit->setGeometry(519, 27, 56, 24);
    MaxFreqEdit->setFont(editFont);

    // The window opens with the focus on the track bar, so that the arrow keys move
    // the frequency at once.
    FreqSlider->setFocus();

    connect(FreqSlider, &QSlider::valueChanged, this, &TfrmFrequencySlider::FreqSliderChange);
    MinFreqEdit->installEventFilter(this);
    MaxFreqEdit->installEventFilter(this);

    move(0, 0);
    resize(kClientWidth, kClientHeight);
}

bool TfrmFrequencySlider::isSliderWindowActive() const
{
    // Not QWidget::isActiveWindow: some styles count a tool window as active
    // whenever its parent is, and then the main window's own moves would write back.
    return QApplication::activeWindow() == this;
}

void TfrmFrequencySlider::FreqSliderChange(int position)
{
    if (m_movingForMainWindow || !isSliderWindowActive())
        return;
    m_host.setFrequencyText(frequencyText(position));
    m_host.selectConstantPage();
}

void TfrmFrequencySlider::setTrackMinimum(int position)
{
    if (position <= FreqSlider->maximum())
        FreqSlider->setMinimum(position);
}

void TfrmFrequencySlider::setTrackMaximum(int position)
{
    if (position >= FreqSlider->minimum())
        FreqSlider->setMaximum(position);
}

void TfrmFrequencySlider::moveForMainWindow(int position)
{
    m_movingForMainWindow = true;
    FreqSlider->setValue(position);
    m_movingForMainWindow = false;
}

QString TfrmFrequencySlider::generalText(float value) const
{
    // The user's decimal separator; fEdit reads either mark.
    const QString point = locale().decimalPoint();
    const char separator =
        point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
    return QString::fromStdString(generalFloatText(value, separator));
}

void TfrmFrequencySlider::MinFreqEditExit()
{
    if (MinFreqEdit->text().isEmpty())
        return;
    try {
        const auto v = plainStrToFloat(toStd(MinFreqEdit->text()));
        if (v && *v > 0 && engine::IntlStrToFloat(toStd(MaxFreqEdit->text())) > *v) {
            // A position cut off here moves to the new end, and since the user works
            // in this window the change handler writes that end's frequency first.
            setTrackMinimum(sliderPosition(*v));
            if (engine::IntlStrToFloat(toStd(m_host.frequencyText())) < *v)
                m_host.setFrequencyText(generalText(*v));
            return;
        }
        // Not a usable left end: show the frequency the left end really has.
        MinFreqEdit->setText(frequencyText(FreqSlider->minimum()));
    } catch (const std::runtime_error& e) {
        m_host.showError(QString::fromStdString(e.what()));
    }
}

void TfrmFrequencySlider::MaxFreqEditExit()
{
    if (MaxFreqEdit->text().isEmpty())
        return;
    try {
        const auto v = plainStrToFloat(toStd(MaxFreqEdit->text()));
        if (v && *v < m_host.sampleRate() / 2.0 &&
            engine::IntlStrToFloat(toStd(MinFreqEdit->text())) < *v) {
            setTrackMaximum(sliderPosition(*v));
            if (engine::IntlStrToFloat(toStd(m_host.frequencyText())) > *v)
                m_host.setFrequencyText(generalText(*v));
            return;
        }
        MaxFreqEdit->setText(frequencyText(FreqSlider->maximum()));
    } catch (const std::runtime_error& e) {
        m_host.showError(QString::fromStdString(e.what()));
    }
}

bool TfrmFrequencySlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != MinFreqEdit && watched != MaxFreqEdit)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::FocusOut) {
        // Leaving the field within this window ends the edit. Switching to another
        // window or opening the field's context menu does not: the text stays as
        // typed until the field is really left.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == MinFreqEdit)
                MinFreqEditExit();
            else
                MaxFreqEditExit();
        }
    } else if (event->type() == QEvent::KeyPress) {
        // MaxFreqEditKeyPress, shared by both fields: Enter hands the focus to the
        // track bar, which ends the edit; the key itself goes on to the field.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            FreqSlider->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void TfrmFrequencySlider::freqSlider1Toggled(bool checked)
{
    if (!checked) {
        hide();
        return;
    }
    m_host.selectConstantPage();
    try {
        moveForMainWindow(sliderPosition(engine::IntlStrToFloat(toStd(m_host.frequencyText()))));
    } catch (const std::runtime_error& e) {
        m_host.showError(QString::fromStdString(e.what()));
        return;
    }
    show();
    if (!m_placed) {
        placeAtTopLeft();
        m_placed = true;
    }
    raise();
    activateWindow();
}

void TfrmFrequencySlider::placeAtTopLeft()
{
    // The frame, caption included, goes to the corner: a window whose client area were
    // placed there would have its caption and close box above the screen. Later
    // showings keep wherever the user has moved it. Wayland lets the compositor place
    // every window; there the transient parent is all the window can give.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && windowHandle())
        windowHandle()->setFramePosition(screen->geometry().topLeft());
}

void TfrmFrequencySlider::applySampleRate(int sampleRate)
{
    setSliderRange(sliderMaximum(sampleRate), QString::number(sampleRate / 2));
}

void TfrmFrequencySlider::setSliderRange(int maximum, const QString& maxFreqText)
{
    // A lower right end that cuts off the position moves it without writing back.
    m_movingForMainWindow = true;
    setTrackMaximum(maximum);
    m_movingForMainWindow = false;
    MaxFreqEdit->setText(maxFreqText);
}

void TfrmFrequencySlider::followFrequency(float frequency)
{
    try {
        setSliderPosition(sliderPosition(frequency));
    } catch (const std::runtime_error& e) {
        m_host.showError(QString::fromStdString(e.what()));
    }
}

void TfrmFrequencySlider::setSliderPosition(int position)
{
    moveForMainWindow(position);
}

void TfrmFrequencySlider::closeEvent(QCloseEvent* event)
{
    // FormClose: the close box unchecks the menu item; the window is only hidden.
    m_host.sliderClosed();
    event->accept();
}

void TfrmFrequencySlider::FormResize()
{
    FreqSlider->resize(width() - 5, FreqSlider->height());
    MaxFreqEdit->move(width() - 80, MaxFreqEdit->y());
}

void TfrmFrequencySlider::holdOuterHeight()
{
    // The limits are for the whole window, caption and borders included; Qt's size
    // limits are for the client area, so take the frame off. The frame is known only
    // once the window system or Qt has decorated the window, hence the repeated calls.
    const HeightLimits limits = sliderClientHeightLimits(frameGeometry().height() - height());
    setMinimumHeight(limits.minimum);
    setMaximumHeight(limits.maximum);
}

void TfrmFrequencySlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    holdOuterHeight();
    FormResize();
}

void TfrmFrequencySlider::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    holdOuterHeight();
    FormResize();
}

void TfrmFrequencySlider::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    holdOuterHeight();
}

void TfrmFrequencySlider::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        holdOuterHeight();
        FormResize();
    }
}

} // namespace varnel::companions

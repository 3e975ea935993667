#pragma once
// The frequency slider: a tool window whose track bar sets the main window's
// constant frequency on a logarithmic scale (slidermath.h), with two edit fields
// that set the frequencies of the track bar's ends.
//
// The window only writes the main window's frequency text and selects its constant
// page, through FrequencySliderHost; the main window applies the parameters itself
// when it next runs its derivation. It writes only while it is the active window, so
// the position changes that the main window makes (opening, following the frequency
// field, a new output rate) never write back.

#include <QWidget>

class QLineEdit;
class QSlider;

namespace varnel::companions {

// What the slider needs of the main window.
class FrequencySliderHost {
public:
    virtual ~FrequencySliderHost() = default;
    // The text of the frequency field fEdit.
    virtual QString frequencyText() const = 0;
    // Writes fEdit as the user's typing would: its change handler runs, its leave
    // handler does not.
    virtual void setFrequencyText(const QString& text) = 0;
    // Makes Constant the active page of SignalType; runs no handler.
    virtual void selectConstantPage() = 0;
    // The engine's SampleRate.
    virtual int sampleRate() const = 0;
    // The user closed the slider window: uncheck Tools > Show Frequency Slider
    // (without running its click handler).
    virtual void sliderClosed() = 0;
    // The application's error box.
    virtual void showError(const QString& message) = 0;
};

class TfrmFrequencySlider : public QWidget {
    Q_OBJECT

public:
    explicit TfrmFrequencySlider(FrequencySliderHost& host, QWidget* parent = nullptr);

    // The window's part of the menu item's click, after the item has been toggled:
    // checked shows the window at the frequency of fEdit, unchecked hides it. A
    // frequency text that cannot be read is reported and leaves the window hidden.
    void freqSlider1Toggled(bool checked);

    // A new output rate (bandwidth): moves the right end near half the rate and
    // shows half the rate in MaxFreqEdit.
    void applySampleRate(int sampleRate);
    // The same with the right end and its text already worked out by the caller.
    void setSliderRange(int maximum, const QString& maxFreqText);

    // The main window has applied a valid frequency: the track bar follows it.
    void followFrequency(float frequency);
    // The same with the position already worked out; the track bar holds it within
    // its ends.
    void setSliderPosition(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FreqSliderChange(int position);
    void MinFreqEditExit();
    void MaxFreqEditExit();
    void FormResize();

    bool isSliderWindowActive() const;
    void holdOuterHeight();
    // The track bar ignores an end that would cross the other one.
    void setTrackMinimum(int position);
    void setTrackMaximum(int position);
    QString generalText(float value) const;
    // Moves the track bar for the main window; such a move never writes back, even
    // when a shortcut of the main window runs while this window is active.
    void moveForMainWindow(int position);
    // Before the first showing: the window's frame at the screen's top-left corner.
    void placeAtTopLeft();

    FrequencySliderHost& m_host;
    // Created in the tab order: MinFreqEdit, MaxFreqEdit, FreqSlider.
    QLineEdit* MinFreqEdit;
    QLineEdit* MaxFreqEdit;
    QSlider* FreqSlider;
    bool m_movingForMainWindow = false;
    bool m_placed = false;
};

} // namespace varnel::companions

/*
 * Drives a real TfrmFrequencySlider through key presses, focus changes and direct calls, and
 * checks its track bar, its two limit fields and what it reports to its host. init builds a new
 * main window, recording host and slider for each test row, so no widget state passes between
 * tests. Text goes from the host's fEdit into the slider when it opens, and back through
 * setFrequencyText when the user moves the track or a new limit cuts the position off. The
 * expected numbers fit one logarithmic scale, frequency = 2 * 10^(position / 1000), rounded both
 * ways: 440 Hz gives position 2342, which stands for 439.6 Hz and is written as 440.
 */
#include "generator/companions/frequencyslider.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace varnel::companions;

namespace {

// The main window as the slider sees it: fEdit's text, the page, the menu item.
class FakeMainWindow : public FrequencySliderHost {
public:
    // Tests assign this directly to set the starting frequency; such an assignment does not appear
    // in writes.
    QString fEdit = "1000";
    QStringList writes; // every text written into fEdit, in order
    int constantSelections = 0;
    // init hands this rate to the slider. Half of it is 11025 Hz, which puts the starting right
    // end at 1000 * log10(11025 / 2) = 3741.
    int rate = 22050;
    int closes = 0;
    QStringList errors;

    QString frequencyText() const override { return fEdit; }
    void setFrequencyText(const QString& text) override
    {
        fEdit = text;
        // Logged even if the text is unchanged, so a needless write shows up as an extra entry.
        writes << text;
    }
    void selectConstantPage() override { ++constantSelections; }
    int sampleRate() const override { return rate; }
    void sliderClosed() override { ++closes; }
    // Collected rather than shown, so that no modal box can hold up the test run.
    void showError(const QString& message) override { errors << message; }
};

} // namespace

class FrequencySliderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowMetrics();
    void outerHeightIsHeld();
    void maximumFollowsTheBandwidth_data();
    void maximumFollowsTheBandwidth();
    void draggingWritesTheFrequency_data();
    void draggingWritesTheFrequency();
    void rightEndByKeyboard();
    void opensAtTheFrequencyAndStepsRight();
    void opensWithAFrequencyThatHasNoPosition_data();
    void opensWithAFrequencyThatHasNoPosition();
    void movesWhileTheMainWindowIsActiveDoNotWriteBack();
    void minFreqEditSetsTheLeftEnd();
    void maxFreqEdit_data();
    void maxFreqEdit();
    void commaIsRefused_data();
    void commaIsRefused();
    void limitKeepsFloatPrecision_data();
    void limitKeepsFloatPrecision();
    void leavingForAnotherWindowKeepsTheText();
    void closeBoxUnchecksTheItem();
    void bandwidthChangeWhileOpen();

private:
    // Shows the slider as the menu item does and waits until it is the active window.
    void openSlider();
    // Activation is asynchronous; the slider asks QApplication which window is active.
    static void waitUntilActive(QWidget* window);
    // Types `text` into `edit` and presses Enter, as the user would.
    void typeAndEnter(QLineEdit* edit, const QString& text);

    // Declared in this order so that default destruction also takes the slider first, then the
    // host, then the main window.
    std::unique_ptr<QWidget> m_mainWindow;
    std::unique_ptr<FakeMainWindow> m_host;
    std::unique_ptr<TfrmFrequencySlider> m_slider;
    // These three are children owned by the slider. They are looked up in init and must not be
    // used after cleanup.
    QSlider* m_track = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
};

void FrequencySliderTest::initTestCase()
{
    // The expected texts use a decimal point, so the machine's own locale must not leak in.
    // limitKeepsFloatPrecision sets another locale on the slider alone.
    QLocale::setDefault(QLocale::c());
}

void FrequencySliderTest::init()
{
    m_mainWindow = std::make_unique<QWidget>();
    m_mainWindow->setWindowTitle("main");
    m_mainWindow->resize(400, 300);
    m_mainWindow->show();
    m_mainWindow->activateWindow();
    // The main window has to be active before the slider exists, because the slider's write-back
    // depends on which window is active.
    waitUntilActive(m_mainWindow.get());

    m_host = std::make_unique<FakeMainWindow>();
    m_slider = std::make_unique<TfrmFrequencySlider>(*m_host, m_mainWindow.get());
    // What the main window does right after creating the slider.
    m_slider->applySampleRate(m_host->rate);
    // The children are found by object name, so renaming one in the slider makes the check below
    // fail and the test body is not run.
    m_track = m_slider->findChild<QSlider*>("FreqSlider");
    m_min = m_slider->findChild<QLineEdit*>("MinFreqEdit");
    m_max = m_slider->findChild<QLineEdit*>("MaxFreqEdit");
    QVERIFY(m_track && m_min && m_max);
}

void FrequencySliderTest::cleanup()
{
    // The slider was given the host by reference and the main window by pointer, so it has to go
    // before both.
    m_slider.reset();
    m_host.reset();
    m_mainWindow.reset();
}

void FrequencySliderTest::openSlider()
{
    // Goes through the menu item's handler, so opening also reads fEdit and selects the constant
    // page. Set fEdit before calling this.
    m_slider->freqSlider1Toggled(true);
    QVERIFY(m_slider->isVisible());
    waitUntilActive(m_slider.get());
}

void FrequencySliderTest::waitUntilActive(QWidget* window)
{
    // Polls while events are processed. A timeout marks the test as failed but returns only from
    // this helper, not from its caller.
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

void FrequencySliderTest::typeAndEnter(QLineEdit* edit, const QString& text)
{
    // Focus is taken again on each call because Enter hands it to the track bar.
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    // Clearing by key press rather than setText keeps this an edit by the user. With an empty text
    // it leaves the field empty before Enter, which is a case minFreqEditSetsTheLeftEnd needs.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void FrequencySliderTest::windowMetrics()
{
    QCOMPARE(m_slider->objectName(), QString("frmFrequencySlider"));
    QCOMPARE(m_slider->windowTitle(), QString("Frequency Control"));
    QVERIFY(!m_slider->isVisible());
    QCOMPARE(m_slider->windowType(), Qt::Tool);
    QVERIFY(m_slider->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!m_slider->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(m_slider->pos(), QPoint(0, 0));
    QCOMPARE(m_slider->width(), 770);

    // The left field and the left end have to agree: 1000 * log10(20 / 2) = 1000.
    QCOMPARE(m_min->text(), QString("20"));
    // The left end is the 20 Hz its box shows, from the start.
    QCOMPARE(m_track->minimum(), 1000);
    QCOMPARE(m_track->value(), 1000);
    QCOMPARE(m_track->orientation(), Qt::Horizontal);
    QCOMPARE(m_track->tickInterval(), 100);
    QCOMPARE(m_track->singleStep(), 1);
    QCOMPARE(m_track->pageStep(), 2);

    openSlider();
    // The track bar has the focus; the tab order is MinFreqEdit, MaxFreqEdit, FreqSlider.
    QTRY_VERIFY(m_track->hasFocus());
    QTest::keyClick(m_track, Qt::Key_Tab);
    QVERIFY(m_min->hasFocus());
    QTest::keyClick(m_min, Qt::Key_Tab);
    QVERIFY(m_max->hasFocus());
    QTest::keyClick(m_max, Qt::Key_Tab);
    QVERIFY(m_track->hasFocus());
    // FormResize: the track bar and the right field follow the window's width.
    m_slider->resize(1000, m_slider->height());
    QTRY_COMPARE(m_slider->width(), 1000);
    // The track keeps 4 pixels on the left and is 5 narrower than the window: 1000 gives 995 here,
    // and 600 gives 595 below.
    QCOMPARE(m_track->geometry(), QRect(4, 1, 995, 23));
    // The right field keeps its size and sits 80 pixels left of the window's right edge: x is 920
    // at width 1000 and 520 at width 600.
    QCOMPARE(m_max->geometry(), QRect(920, 27, 56, 24));
    m_slider->resize(600, m_slider->height());
    QTRY_COMPARE(m_slider->width(), 600);
    QCOMPARE(m_track->width(), 595);
    QCOMPARE(m_max->x(), 520);
    QCOMPARE(m_min->geometry(), QRect(9, 27, 56, 24));
}

void FrequencySliderTest::outerHeightIsHeld()
{
    openSlider();
    // One height below the allowed range, one above it and one inside it. The limits apply to the
    // outer height, frame included, so the result is a range that leaves room for different window
    // frames.
    for (const int asked : {20, 300, 90}) {
        m_slider->resize(m_slider->width(), asked);
        QCoreApplication::processEvents();
        const int outer = m_slider->frameGeometry().height();
        QVERIFY2(outer >= 79 && outer <= 105,
                 qPrintable(QString("asked %1, outer height %2").arg(asked).arg(outer)));
    }
    // Only the height is held; the width may grow freely.
    m_slider->resize(2000, m_slider->height());
    QTRY_COMPARE(m_slider->width(), 2000);
}

void FrequencySliderTest::maximumFollowsTheBandwidth_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("maxText");
    // An odd rate halves to 5512.5 Hz. The right end is 1000 * log10(2756.25) = 3440.3, rounded to
    // 3440, while the field shows whole hertz.
    QTest::addRow("5512.5") << 11025 << 3440 << "5512";
    QTest::addRow("11025") << 22050 << 3741 << "11025";
    QTest::addRow("22050") << 44100 << 4042 << "22050";
    QTest::addRow("24000") << 48000 << 4079 << "24000";
    QTest::addRow("48000") << 96000 << 4380 << "48000";
}

void FrequencySliderTest::maximumFollowsTheBandwidth()
{
    QFETCH(int, sampleRate);
    QFETCH(int, maximum);
    QFETCH(QString, maxText);
    m_slider->applySampleRate(sampleRate);
    QCOMPARE(m_track->maximum(), maximum);
    QCOMPARE(m_max->text(), maxText);
    // Changing the bandwidth moves the end of the scale but must not touch the user's frequency.
    QVERIFY(m_host->writes.isEmpty());
}

void FrequencySliderTest::draggingWritesTheFrequency_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("written");
    // The last position stands for 2 * 10^3.741 = 11016 Hz, a little under the 11025 Hz limit,
    // because positions are whole numbers.
    QTest::addRow("right end") << 3741 << "11016";
    QTest::addRow("1000 Hz") << 2699 << "1000";
    QTest::addRow("left end") << 1000 << "20";
}

void FrequencySliderTest::draggingWritesTheFrequency()
{
    QFETCH(int, position);
    QFETCH(QString, written);
    // Puts the start at position 2342, which is none of the rows' targets. A target equal to the
    // start would change nothing and so write nothing.
    m_host->fEdit = "440";
    openSlider();
    // Opening has already selected the constant page once, so the drag is counted from here.
    const int selectionsBefore = m_host->constantSelections;
    m_track->setFocus();
    m_track->setSliderDown(true);
    m_track->setSliderPosition(position);
    m_track->setSliderDown(false);
    QCOMPARE(m_track->value(), position);
    // The whole press, move and release must give exactly one write.
    QCOMPARE(m_host->writes, QStringList{written});
    QCOMPARE(m_host->constantSelections, selectionsBefore + 1);
}

void FrequencySliderTest::rightEndByKeyboard()
{
    m_host->fEdit = "440";
    openSlider();
    m_track->setFocus();
    QTest::keyClick(m_track, Qt::Key_End);
    QCOMPARE(m_track->value(), 3741);
    QCOMPARE(m_host->fEdit, QString("11016"));
    // A page step is 2 positions, so 3741 becomes 3739, which is 2 * 10^3.739 = 10965.5 Hz and is
    // written as 10966.
    QTest::keyClick(m_track, Qt::Key_PageDown);
    QCOMPARE(m_track->value(), 3739);
    QCOMPARE(m_host->fEdit, QString("10966"));
    QTest::keyClick(m_track, Qt::Key_Home);
    QCOMPARE(m_track->value(), 1000);
    QCOMPARE(m_host->fEdit, QString("20"));
}

void FrequencySliderTest::opensAtTheFrequencyAndStepsRight()
{
    m_host->fEdit = "440";
    openSlider();
    QCOMPARE(m_track->value(), 2342);
    // Opening only positions the track. Writing back here would replace the user's exact text with
    // the rounded frequency of the nearest position.
    QVERIFY(m_host->writes.isEmpty());
    QCOMPARE(m_host->constantSelections, 1);

    m_track->setFocus();
    QTest::keyClick(m_track, Qt::Key_Right);
    QCOMPARE(m_track->value(), 2343);
    // One step right is 2 * 10^2.343 = 440.6 Hz, written as 441.
    QCOMPARE(m_host->writes, QStringList{"441"});
}

void FrequencySliderTest::opensWithAFrequencyThatHasNoPosition_data()
{
    QTest::addColumn<QString>("fEdit");
    QTest::addColumn<QString>("error");
    // A position needs the logarithm of a number above 0. Text, zero and a negative number each
    // fail in their own way and have their own message.
    QTest::addRow("not a number") << "abc"
                                  << "'abc' is not a valid floating point value";
    QTest::addRow("zero") << "0"
                          << "Floating point division by zero";
    QTest::addRow("negative") << "-5"
                              << "Invalid floating point operation";
}

void FrequencySliderTest::opensWithAFrequencyThatHasNoPosition()
{
    QFETCH(QString, fEdit);
    QFETCH(QString, error);
    m_host->fEdit = fEdit;
    // openSlider is not used here because it requires the window to become visible, and these
    // inputs must keep it hidden.
    m_slider->freqSlider1Toggled(true);
    QCOMPARE(m_host->errors, QStringList{error});
    QVERIFY(!m_slider->isVisible());
    QCOMPARE(m_track->value(), 1000);
}

void FrequencySliderTest::movesWhileTheMainWindowIsActiveDoNotWriteBack()
{
    openSlider();
    m_mainWindow->activateWindow();
    waitUntilActive(m_mainWindow.get());
    QVERIFY(m_slider->isVisible());
    // 1000 * log10(1000 / 2) = 2698.97, rounded to 2699.
    m_slider->followFrequency(1000.0F);
    QCOMPARE(m_track->value(), 2699);
    m_slider->followFrequency(100000.0F); // beyond the right end: held there
    QCOMPARE(m_track->value(), 3741);
    m_slider->setSliderPosition(2342);
    QCOMPARE(m_track->value(), 2342);
    // Direct positions are held at the left end too, so -50 becomes 1000.
    m_slider->setSliderPosition(-50);
    QCOMPARE(m_track->value(), 1000);
    QVERIFY(m_host->writes.isEmpty());

    // Nor when a shortcut of the main window runs while the slider is active.
    m_slider->activateWindow();
    waitUntilActive(m_slider.get());
    // 440.5 Hz works out at 2342.9 and rounds up to 2343. The slider is the active window now, so
    // the active window alone cannot be what keeps this move from writing.
    m_slider->followFrequency(440.5F);
    QCOMPARE(m_track->value(), 2343);
    // Lowering the right end to 2000 pushes the position from 2343 down to 2000, again without a
    // write.
    m_slider->setSliderRange(2000, "200");
    QCOMPARE(m_track->value(), 2000);
    QVERIFY(m_host->writes.isEmpty());

    // Unchecking the item hides the window.
    m_slider->freqSlider1Toggled(false);
    QVERIFY(!m_slider->isVisible());
    // Hiding through the menu item is not reported to the host; only closing the window itself is,
    // as closeBoxUnchecksTheItem shows.
    QCOMPARE(m_host->closes, 0);
}

void FrequencySliderTest::minFreqEditSetsTheLeftEnd()
{
    m_host->fEdit = "50";
    openSlider();
    QCOMPARE(m_track->value(), 1398);
    // 100 Hz is position 1699. The thumb stood at 1398, now left of the end, so it is pushed along
    // and the new frequency reaches fEdit.
    typeAndEnter(m_min, "100");
    QVERIFY(m_track->hasFocus());
    QCOMPARE(m_track->minimum(), 1699);
    QCOMPARE(m_track->value(), 1699);
    QCOMPARE(m_host->fEdit, QString("100"));
    QCOMPARE(m_min->text(), QString("100"));

    // A frequency above the new left end stays as it is.
    m_track->setValue(2342);
    QCOMPARE(m_host->fEdit, QString("440"));
    // Emptied so that the next check sees only what the second limit change writes.
    m_host->writes.clear();
    typeAndEnter(m_min, "200");
    QCOMPARE(m_track->minimum(), 2000);
    QVERIFY(m_host->writes.isEmpty());

    // A left end at or beyond the right field's value, or not above 0, is refused.
    for (const QString& text : {QString("11025"), QString("0"), QString("-3")}) {
        // The right field still reads 11025, so the first text is refused for being equal to it.
        // After each refusal the field goes back to 200, the frequency of the end in force.
        typeAndEnter(m_min, text);
        QCOMPARE(m_track->minimum(), 2000);
        QCOMPARE(m_min->text(), QString("200"));
    }
    // An empty field is left alone.
    typeAndEnter(m_min, "");
    QCOMPARE(m_min->text(), QString());
    QCOMPARE(m_track->minimum(), 2000);
}

void FrequencySliderTest::maxFreqEdit_data()
{
    QTest::addColumn<QString>("fEdit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("fEditAfter");
    // Half the rate is 11025: not below it, so the field shows its end's frequency.
    QTest::addRow("30000") << "440"
                           << "30000" << 3741 << "11016"
                           << "440";
    QTest::addRow("11025") << "440"
                           << "11025" << 3741 << "11016"
                           << "440";
    // The position at 8000 is cut off: it moves to 3398 (5001 Hz) and is then
    // lowered to the limit itself.
    QTest::addRow("5000 below fEdit") << "8000"
                                      << "5000" << 3398 << "5000"
                                      << "5000";
    QTest::addRow("5000 above fEdit") << "440"
                                      << "5000" << 3398 << "5000"
                                      << "440";
    // A right end equal to the left field's 20 would leave no range, so it is refused like one
    // that is too high.
    QTest::addRow("right end at the left field") << "440"
                                                 << "20" << 3741 << "11016"
                                                 << "440";
}

void FrequencySliderTest::maxFreqEdit()
{
    QFETCH(QString, fEdit);
    QFETCH(QString, typed);
    QFETCH(int, maximum);
    QFETCH(QString, maxText);
    QFETCH(QString, fEditAfter);
    m_host->fEdit = fEdit;
    openSlider();
    typeAndEnter(m_max, typed);
    QCOMPARE(m_track->maximum(), maximum);
    QCOMPARE(m_max->text(), maxText);
    QCOMPARE(m_host->fEdit, fEditAfter);
    // A refused limit is put right in the field itself and raises no error message.
    QVERIFY(m_host->errors.isEmpty());
}

void FrequencySliderTest::commaIsRefused_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("restored");
    QTest::addRow("MinFreqEdit") << "MinFreqEdit"
                                 << "20";
    // The field starts at 11025 but comes back as 11016, because a refused text is replaced by the
    // frequency of the end position 3741, not by the earlier text.
    QTest::addRow("MaxFreqEdit") << "MaxFreqEdit"
                                 << "11016";
}

void FrequencySliderTest::commaIsRefused()
{
    QFETCH(QString, edit);
    QFETCH(QString, restored);
    openSlider();
    auto* field = m_slider->findChild<QLineEdit*>(edit);
    typeAndEnter(field, "12,5");
    QCOMPARE(field->text(), restored);
    QCOMPARE(m_track->minimum(), 1000);
    QCOMPARE(m_track->maximum(), 3741);
    QVERIFY(m_host->writes.isEmpty());
}

void FrequencySliderTest::limitKeepsFloatPrecision_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("written");
    // 25.3 has no exact float value; the nearest one shown with 15 digits is 25.2999992370605. The
    // row fails if the limit is rounded or kept as a double.
    QTest::addRow("decimal point") << QLocale::c() << "25.2999992370605";
    QTest::addRow("decimal comma") << QLocale(QLocale::German) << "25,2999992370605";
}

void FrequencySliderTest::limitKeepsFloatPrecision()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, written);
    m_slider->setLocale(locale);
    m_host->fEdit = "20";
    openSlider();
    // Typed with a point in both rows, since a comma is refused whatever the locale. Only the
    // written text follows the slider's locale.
    typeAndEnter(m_min, "25.3");
    QCOMPARE(m_track->minimum(), 1102);
    // The cut-off position writes its end's frequency, then the limit replaces it.
    QCOMPARE(m_host->writes, (QStringList{"25", written}));
}

void FrequencySliderTest::leavingForAnotherWindowKeepsTheText()
{
    openSlider();
    m_min->setFocus();
    m_min->selectAll();
    QTest::keyClicks(m_min, "abc");
    m_mainWindow->activateWindow();
    waitUntilActive(m_mainWindow.get());
    // Losing focus to another window does not end the edit, so even invalid text stays for the
    // user to finish.
    QCOMPARE(m_min->text(), QString("abc"));

    // Back in the slider window, leaving the field ends the edit.
    m_slider->activateWindow();
    waitUntilActive(m_slider.get());
    QTRY_VERIFY(m_min->hasFocus());
    // Moving to the other field inside the slider does end it, and the invalid text gives way to
    // the left end's 20.
    m_max->setFocus();
    QCOMPARE(m_min->text(), QString("20"));
}

void FrequencySliderTest::closeBoxUnchecksTheItem()
{
    openSlider();
    QVERIFY(m_slider->close());
    QVERIFY(!m_slider->isVisible());
    // The host is told once so that it can uncheck its menu item. Reopening below must not add to
    // the count.
    QCOMPARE(m_host->closes, 1);

    // Choosing the item again shows the window.
    m_slider->freqSlider1Toggled(true);
    QVERIFY(m_slider->isVisible());
    QCOMPARE(m_host->closes, 1);
}

void FrequencySliderTest::bandwidthChangeWhileOpen()
{
    m_host->rate = 44100;
    // The fake does not pass its rate on, so the test sets it in both places, as the main window
    // would.
    m_slider->applySampleRate(44100);
    m_host->fEdit = "20000";
    openSlider();
    // 20000 Hz is 1000 * log10(10000) = 4000, inside this bandwidth's right end of 4042.
    QCOMPARE(m_track->value(), 4000);

    // The user picks a lower bandwidth in the main window.
    m_mainWindow->activateWindow();
    waitUntilActive(m_mainWindow.get());
    m_host->rate = 22050;
    m_slider->applySampleRate(22050);
    QCOMPARE(m_track->maximum(), 3741);
    QCOMPARE(m_track->value(), 3741);
    QCOMPARE(m_max->text(), QString("11025"));
    // The thumb was pushed from 4000 to 3741, yet fEdit keeps its 20000: only the user's own moves
    // in the slider write back.
    QVERIFY(m_host->writes.isEmpty());

    // And a higher one again: the right end moves out, the position stays.
    m_slider->setSliderRange(4380, "48000");
    QCOMPARE(m_track->maximum(), 4380);
    QCOMPARE(m_track->value(), 3741);
    QCOMPARE(m_max->text(), QString("48000"));

    // A right end left of the left end is ignored, as the track bar always has.
    m_slider->activateWindow();
    waitUntilActive(m_slider.get());
    typeAndEnter(m_min, "100");
    QCOMPARE(m_track->minimum(), 1699);
    // Position 1000 lies left of the left end 1699, so the range stays at 4380, but the right
    // field still takes the text it was given.
    m_slider->setSliderRange(1000, "10");
    QCOMPARE(m_track->maximum(), 4380);
    QCOMPARE(m_max->text(), QString("10"));
}

QTEST_MAIN(FrequencySliderTest)
#include "test_frequencyslider.moc"

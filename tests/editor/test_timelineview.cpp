/*
 * Checks that the timeline window's total, line description and picture match the editor's current
 * lines and the output settings chosen in the window. Each test starts with a new main form that
 * has the worked example loaded and the timeline opened through its menu action. It then changes
 * editor fields or timeline controls and reads the labels or the picture straight away, without
 * running the event loop, so the window has to update within the change itself.
 */
#include "editor/mainwindow.h"
#include "editor/timelineview.h"
#include "tests/editor/editordriver.h"
#include "tests/editor/fakeprompts.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace varnel::editor;

// The timeline window follows the editor's lines as they are edited.
class TimelineViewTest : public QObject {
    Q_OBJECT

private:
    // The form gets raw pointers to both fakes, so they must outlive it; as it is declared after
    // them, it is also destroyed before them.
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<TMainForm> m_form;
    TimelineWindow* m_timeline = nullptr;

    // Pictures are compared pixel by pixel, which works only at equal size; init fixes that size.
    QImage picture() { return m_timeline->Picture->grab().toImage(); }

private slots:
    void init()
    {
        m_dialogs = std::make_unique<FakeFileDialogs>();
        m_messages = std::make_unique<RecordingMessages>();
        m_form = std::make_unique<TMainForm>(m_dialogs.get(), m_messages.get());
        m_form->LoadScript(QStringLiteral(VARNEL_TEST_DATA "/worked_example.vns"),
                           TMainForm::ScriptLoad::Replace);
        m_form->Timeline1->trigger();
        m_timeline = m_form->findChild<TimelineWindow*>(QStringLiteral("TimelineWindow"));
        // Qt Test skips the test function when init fails, so the tests can use m_timeline without
        // checking it.
        QVERIFY(m_timeline);
        QVERIFY(m_timeline->isVisible());
        m_timeline->Picture->resize(560, 240);
    }
    // The form has to go before the next init replaces the fakes it points to. The timeline, a
    // child of the form, goes with it.
    void cleanup() { m_form.reset(); }

    // The editor shows the total that Varnel_Render --timeline prints for the script, at
    // the generator's own settings unless told others, and says which it assumed.
    void showsTotalAndSelectedLine()
    {
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:19.347 (19.347 s) + about 0.1 s per line to "
                                "restart the output"));
        QCOMPARE(m_timeline->lblAssumed->text(),
                 QStringLiteral("As the generator plays it with bandwidth 11025 Hz, 16 bits, 4 "
                                "buffers of 16384 bytes."));
        // Only whole buffers are heard. A bandwidth of 11025 Hz means 22050 samples per second,
        // and 16384 bytes at 16 bits are 8192 samples. The 5 s tone has 110250 samples, 13 full
        // buffers, and 13 * 8192 / 22050 gives 4.830 s; the next line starts there.
        QCOMPARE(
            m_timeline->lblLine->text(),
            QStringLiteral("Line 1: tone, 5.000 s from 0:00.000, heard 4.830 s, 440 Hz, 0 dB"));
        const QImage first = picture();
        switchToLine(*m_form, 1);
        QCOMPARE(m_timeline->lblLine->text(),
                 QStringLiteral("Line 2: sweep, 10.000 s from 0:04.830, heard 9.660 s, 100 Hz → "
                                "1010.585 Hz log, -20 dB, 4/s at 50 %"));
        QVERIFY(picture() != first);
        switchToLine(*m_form, 0);
        QCOMPARE(picture(), first);
    }

    void pictureFollowsTheFrequency()
    {
        const QImage before = picture();
        m_form->fInit->setText(QStringLiteral("3000"));
        const QImage changed = picture();
        QVERIFY(changed != before);
        QCOMPARE(
            m_timeline->lblLine->text(),
            QStringLiteral("Line 1: tone, 5.000 s from 0:00.000, heard 4.830 s, 3000 Hz, 0 dB"));
        m_form->fInit->setText(QStringLiteral("440"));
        QCOMPARE(picture(), before);
    }

    // Lengths, lines and the output settings reach the total at once; a line the
    // generator refuses is named with its message.
    void totalFollowsEdits()
    {
        const QString allowance = QStringLiteral(" + about 0.1 s per line to restart the output");
        // 7 s: 18 buffers of 8192 samples heard.
        m_form->Duration->setText(QStringLiteral("7"));
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:21.204 (21.204 s)") + allowance);
        // Lines after the end line are never reached; the end line made a delay is.
        m_form->AddLine1Click();
        chooseCommand(*m_form, kCommandTone);
        QCOMPARE(m_timeline->lblLine->text(),
                 QStringLiteral("Line 7: not reached by the generator"));
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:21.204 (21.204 s)") + allowance);
        switchToLine(*m_form, 5);
        chooseCommand(*m_form, kCommandDelay);
        m_form->Duration->setText(QStringLiteral("abc"));
        // The refused delay adds just the 0.1 s that its own label shows.
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:21.304 (21.304 s)") + allowance);
        QCOMPARE(m_timeline->lblLine->text(),
                 QStringLiteral("Line 6: delay, 0.100 s from 0:21.204\n'abc' is not a valid "
                                "integer value"));
        // With exact tone length every line is heard for its duration.
        m_timeline->chkExactLength->setChecked(true);
        // Lines are no longer cut to whole buffers: the first counts 7 s instead of 6.687 s, the
        // sweep 10 s instead of 9.660 s.
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:22.100 (22.100 s)") + allowance);
        m_timeline->chkExactLength->setChecked(false);
        switchToLine(*m_form, 0);
        m_form->Duration->setText(QStringLiteral("0"));
        QCOMPARE(m_timeline->lblTotal->text(),
                 QStringLiteral("Total time heard 0:00.000 (0.000 s)"));
        QVERIFY(m_timeline->lblLine->text().endsWith(
            QStringLiteral("was: There must be at least one filled buffer")));
        // A valid duration again, so that only the frequency can be refused below. 6000 Hz still
        // passes at the default bandwidth of 11025 Hz.
        m_form->Duration->setText(QStringLiteral("5"));
        m_form->fInit->setText(QStringLiteral("6000"));
        const QString atDefault = m_timeline->lblLine->text();
        QVERIFY(atDefault.contains(QStringLiteral(", 6000 Hz, 0 dB")));
        // At 5512.5 Hz of bandwidth the generator refuses 6000 Hz, with its message.
        m_timeline->FSList->setCurrentIndex(0);
        QVERIFY2(m_timeline->lblLine->text().endsWith(
                     QStringLiteral("The frequency (6000 Hz) must be above 0 and below 5512.5 "
                                    "Hz, half the sample rate.")),
                 qPrintable(m_timeline->lblLine->text()));
        QVERIFY(m_timeline->lblAssumed->text().contains(QStringLiteral("bandwidth 5512.5 Hz")));
    }
};

QTEST_MAIN(TimelineViewTest)
#include "test_timelineview.moc"

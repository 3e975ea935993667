// The audio output's diagnostics over the virtual device: nothing at all unless they
// are switched on, and then what the output did (its queue, the underruns at the stop)
// and why it failed.
#include "generator/audio/audiolog.h"
#include "generator/audio/taudioout.h"
#include "tests/mocks/virtualaudiodevice.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace varnel::audio;
using varnel::testing::playUntilStopped;
using varnel::testing::VirtualAudioDevice;

namespace {

struct Logged {
    QtMsgType type;
    QString text;
};

// Qt's message handler is a plain function and carries no state, so it reaches the test object's
// list through this pointer. While it is null, record() drops what it gets.
std::vector<Logged>* g_logged = nullptr;

// Keeps the messages of the category varnel.audio and drops the others without handing them to the
// previous handler, so a stray message cannot upset the count of lines.
void record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_logged && context.category && std::strcmp(context.category, "varnel.audio") == 0)
        g_logged->push_back({type, text});
}

// What the output meets in each row.
enum class Scenario { PlaysToItsEnd, OpenFails, LostWhilePlaying };

} // namespace

// Lets a Scenario be stored in a column of the test table. It stands outside the unnamed namespace
// because the macro specialises a Qt template, which must be done at global scope.
Q_DECLARE_METATYPE(Scenario)

class TestAudioLog : public QObject {
    Q_OBJECT

private slots:
    void init() { g_logged = &m_logged; }
    // Qt Test calls this after each row, failed or skipped ones included, so neither the messages
    // nor the filter rules of one row reach the next.
    void cleanup()
    {
        g_logged = nullptr;
        m_logged.clear();
        QLoggingCategory::setFilterRules({});
    }
    void initTestCase() { m_previous = qInstallMessageHandler(record); }
    void cleanupTestCase() { qInstallMessageHandler(m_previous); }

    void saysWhatTheOutputDid_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("rules");
        // Each expected line is the start of one message, in order, with its level.
        QTest::addColumn<QStringList>("expected");

        const QStringList end{"debug: queue of 3 buffers of 4096 bytes; 0 frames",
                              "debug: played to its end; 0 underruns"};
        const QStringList openFails{"warning: start failed: \"Device unavailable\""};
        // The last entry stops at the semicolon, so whatever the message says after it is left
        // unchecked.
        const QStringList lost{
            "debug: queue of 3 buffers of 4096 bytes; 0 frames",
            "warning: device lost while playing: \"Device unavailable (the server went away)\"",
            "debug: stopped at once;"};
        // Empty rules stand for the built-in default. Both settings expect no line in any
        // scenario, so the warnings too must be off by default.
        for (const QString& rules : {QString(), QStringLiteral("varnel.audio.debug=false")}) {
            const char* how = rules.isEmpty() ? "by default" : "debug off";
            QTest::addRow("plays to its end, %s", how)
                << Scenario::PlaysToItsEnd << rules << QStringList();
            QTest::addRow("open fails, %s", how) << Scenario::OpenFails << rules << QStringList();
            QTest::addRow("lost while playing, %s", how)
                << Scenario::LostWhilePlaying << rules << QStringList();
        }
        QTest::addRow("plays to its end, debug on")
            << Scenario::PlaysToItsEnd << QStringLiteral("varnel.audio.debug=true") << end;
        // This rule switches on the debug level alone, and a failed start is reported as a
        // warning, so nothing is expected.
        QTest::addRow("open fails, debug on")
            << Scenario::OpenFails << QStringLiteral("varnel.audio.debug=true") << QStringList();
        // A rule without a level covers all levels of the category, so the warning now appears.
        QTest::addRow("open fails, all on")
            << Scenario::OpenFails << QStringLiteral("varnel.audio=true") << openFails;
        QTest::addRow("lost while playing, all on")
            << Scenario::LostWhilePlaying << QStringLiteral("varnel.audio=true") << lost;
    }

    void saysWhatTheOutputDid()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QString, rules);
        QFETCH(QStringList, expected);
        if (rules.isEmpty() && qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES decides what is shown by default");
        QLoggingCategory::setFilterRules(rules);

        auto owned = std::make_unique<VirtualAudioDevice>();
        // The output takes over the device, so this pointer is good only as long as out lives.
        VirtualAudioDevice* device = owned.get();
        device->setLatencyFrames(0);
        TAudioOut out(std::move(owned));
        out.setStereo(false);
        out.setFrameRate(44100);
        out.setQuantization(16);
        // The expected queue message quotes this count and the size below; change them together.
        out.setNumBuffers(3);
        out.setBufferSize(4096);
        // A second of silence with Loop off: the fill reports its end after 22 buffers.
        int samples = 0;
        // A mono 16-bit buffer of 4096 bytes holds 2048 samples: 21 of them make 43008, still
        // short of 44100, and the 22nd makes 45056 and returns false.
        out.OnFillBuffer = [&samples](std::uint8_t* buffer, std::int32_t& size) {
            std::memset(buffer, 0, static_cast<std::size_t>(size));
            samples += size / 2;
            return samples < 44100;
        };
        switch (scenario) {
        case Scenario::PlaysToItsEnd:
            QVERIFY(out.Start());
            playUntilStopped(out, *device);
            break;
        case Scenario::OpenFails:
            // Set before Start, which is the call that has to fail.
            device->setOpenError("Device unavailable");
            QVERIFY(!out.Start());
            break;
        case Scenario::LostWhilePlaying:
            // 5000 frames lie between two buffers (4096) and three (6144), well short of the 44100
            // of the whole tone, so the loss comes while there is still data to play. Start itself
            // must succeed.
            device->failAfterFrames(5000, "Device unavailable (the server went away)");
            QVERIFY(out.Start());
            playUntilStopped(out, *device);
            break;
        }
        QVERIFY(!out.Active());

        QStringList heard;
        for (const Logged& line : m_logged) {
            // A level other than debug or warning becomes "other: ", which matches no expected
            // line and so fails the row.
            const char* level = line.type == QtDebugMsg     ? "debug: "
                                : line.type == QtWarningMsg ? "warning: "
                                                            : "other: ";
            heard << QLatin1String(level) + line.text;
        }
        const QString all = QStringLiteral("logged:\n") + heard.join(QLatin1Char('\n'));
        // The counts are compared first: an extra message fails here, and the loop below can index
        // heard without running past its end.
        QVERIFY2(heard.size() == expected.size(), qPrintable(all));
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(heard[i].startsWith(expected[i]), qPrintable(all));
    }

private:
    std::vector<Logged> m_logged;
    // The handler that was installed before this test, handed back in cleanupTestCase.
    QtMessageHandler m_previous = nullptr;
};

QTEST_MAIN(TestAudioLog)
#include "test_audiolog.moc"

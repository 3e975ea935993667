// What ALSA's "default" PCM is, from a configuration fixture: the user's ~/.asoundrc
// over the system's files, or a file named by ALSA_CONFIG_PATH. The default output
// takes ALSA's pulse device instead only when this reads "pipewire".
#include "generator/audio/alsadefault.h"

#include <QTemporaryDir>
#include <QtTest>

using varnel::audio::alsaDefaultPcmType;

namespace {

// PipeWire's own ALSA plugin as its package makes it the default.
const QByteArray kPipeWireDefault = "pcm.!default {\n"
                                    "    type pipewire\n"
                                    "    playback_node \"-1\"\n"
                                    "    capture_node \"-1\"\n"
                                    "}\n";

} // namespace

class TestAlsaDefault : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, and the variable stays set for both tests, since neither of
    // them changes it.
    void initTestCase()
    {
        // The system's pulse hook would ask a running server; no server is reached here.
        qputenv("PULSE_SERVER", "unix:/nonexistent/varnel-no-server");
    }

    void defaultTypeFromTheConfiguration_data()
    {
        // Chooses the file the row's text goes to: true for .asoundrc in the home directory, false
        // for a file named by ALSA_CONFIG_PATH.
        QTest::addColumn<bool>("home");
        QTest::addColumn<QByteArray>("config");
        // The expected answer, which is empty where the configuration leads to no type.
        QTest::addColumn<QString>("type");
        // The "!" makes this definition replace the one from the system's files instead of being
        // merged into it.
        QTest::newRow("~/.asoundrc: the null device")
            << true << QByteArray("pcm.!default { type null }\n") << "null";
        QTest::newRow("~/.asoundrc: PipeWire's plugin") << true << kPipeWireDefault << "pipewire";
        // The default is a plain string here, not a block with a type: it names pcm.pipewire,
        // whose definition holds the type.
        QTest::newRow("~/.asoundrc: a name for PipeWire's named PCM")
            << true << QByteArray("pcm.pipewire { type pipewire }\npcm.!default pipewire\n")
            << "pipewire";
        QTest::newRow("~/.asoundrc: the pulse plugin")
            << true << QByteArray("pcm.!default { type pulse }\n") << "pulse";
        // The outermost type is the one expected, plug, and not that of the card it wraps.
        QTest::newRow("~/.asoundrc: a card through plug")
            << true << QByteArray("pcm.!default { type plug slave.pcm \"hw:0,0\" }\n") << "plug";
        QTest::newRow("ALSA_CONFIG_PATH: the null device")
            << false << QByteArray("pcm.default { type null }\n") << "null";
        QTest::newRow("ALSA_CONFIG_PATH: PipeWire's plugin")
            << false << kPipeWireDefault << "pipewire";
        // default leads to a, a to b and b back to a, so no type is ever reached; the read has to
        // give up with an empty text rather than follow the names for ever.
        QTest::newRow("ALSA_CONFIG_PATH: names in a loop")
            << false << QByteArray("pcm.default a\npcm.a b\npcm.b a\n") << "";
        // ALSA_CONFIG_PATH takes the place of the system's files, so nothing else supplies a
        // default when this file defines just pcm.x.
        QTest::newRow("ALSA_CONFIG_PATH: no default")
            << false << QByteArray("pcm.x { type null }\n") << "";
    }

    void defaultTypeFromTheConfiguration()
    {
        QFETCH(bool, home);
        QFETCH(QByteArray, config);
        QFETCH(QString, type);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // ALSA looks for .asoundrc by that name in HOME, while alsa.conf could have any name,
        // because its full path is passed.
        const QString file = dir.filePath(home ? ".asoundrc" : "alsa.conf");
        QFile fixture(file);
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(config);
        // Closing writes out what QFile still buffers; before that the reader could find an empty
        // file.
        fixture.close();
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", dir.path().toLocal8Bit());
        // HOME and this directory move in both kinds of row, so that the user's own ALSA files
        // cannot decide the result.
        qputenv("XDG_CONFIG_HOME", dir.filePath(".config").toLocal8Bit());
        if (home)
            qunsetenv("ALSA_CONFIG_PATH");
        else
            qputenv("ALSA_CONFIG_PATH", file.toLocal8Bit());

        const std::string read = alsaDefaultPcmType();

        // The variables are put back before the check, because a failing QCOMPARE returns from the
        // function at once.
        qunsetenv("ALSA_CONFIG_PATH");
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldXdg);
        QCOMPARE(QString::fromStdString(read), type);
    }

    // A change of ~/.asoundrc counts from the next read on, as for a new program.
    void aChangedAsoundrcIsReadAgain()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", dir.path().toLocal8Bit());
        qunsetenv("ALSA_CONFIG_PATH");
        QFile fixture(dir.filePath(".asoundrc"));
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(kPipeWireDefault);
        fixture.close();
        const std::string first = alsaDefaultPcmType();
        // The same path gets new text within one process, so an answer kept from the first read
        // would still say pipewire.
        QVERIFY(fixture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fixture.write("pcm.!default { type null }\n");
        fixture.close();
        const std::string second = alsaDefaultPcmType();
        qputenv("HOME", oldHome);
        QCOMPARE(QString::fromStdString(first), QStringLiteral("pipewire"));
        QCOMPARE(QString::fromStdString(second), QStringLiteral("null"));
    }
};

QTEST_MAIN(TestAlsaDefault)
#include "test_alsadefault.moc"

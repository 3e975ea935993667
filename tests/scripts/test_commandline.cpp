// The command-line script mode: which first parameters run a script, and the generator
// itself started with one on the offscreen platform, where the boxes of a run print on
// stderr, the program ends by itself with an exit status that tells how the run went,
// and the settings are not saved.

#include "generator/scripts/commandline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel::scriptrun;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        writeFile(dir.filePath(QStringLiteral("play.vns")), "end\n");
        writeFile(dir.filePath(QStringLiteral("PLAY.VNS")), "end\n");
        writeFile(dir.filePath(QStringLiteral("play.Vns")), "end\n");
        writeFile(dir.filePath(QStringLiteral("playvns")), "end\n");
        writeFile(dir.filePath(QStringLiteral("tones.vnp")), "end\n");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.vns")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("play.vns")),
                            dir.filePath(QStringLiteral("link.vns"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                            dir.filePath(QStringLiteral("dangling.vns"))));
    }

    void scriptParameter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("script");
        QTest::newRow("existing .vns") << "play.vns" << true;
        QTest::newRow("upper-case extension") << "PLAY.VNS" << false;
        QTest::newRow("no dot before vns") << "playvns" << true;
        QTest::newRow("missing") << "missing.vns" << false;
        QTest::newRow("tone settings file") << "tones.vnp" << false;
        QTest::newRow("folder") << "folder.vns" << false;
        QTest::newRow("link to a script") << "link.vns" << true;
        QTest::newRow("dangling link") << "dangling.vns" << false;
        QTest::newRow("empty") << "" << false;
    }

    void scriptParameter()
    {
        QFETCH(QString, name);
        QFETCH(bool, script);
        const QString parameter = name.isEmpty() ? name : dir.filePath(name);
        QCOMPARE(isScriptParameter(parameter), script);
    }

    void generatorRunsTheScriptAndEnds_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrText");
        QTest::newRow("end") << QByteArray("rem a script\ndelay 0\nend\n") << 0 << QString();
        // No terminal on stdin: the pause is printed and the run goes on.
        QTest::newRow("pause") << QByteArray("pause \nend\n") << 0
                               << QStringLiteral("Pause in script. Please press OK to continue");
        QTest::newRow("invalid command")
            << QByteArray("Tone 440 2 0 50 100\nend\n") << 1
            << QStringLiteral("An invalid script command was found in line 1");
        QTest::newRow("no end line")
            << QByteArray("rem\n") << 1
            << QStringLiteral("An invalid script command was found in line 2");
        QTest::newRow("delay abc") << QByteArray("delay abc\nend\n") << 1
                                   << QStringLiteral("'abc' is not a valid integer value");
        // A tone too short for one buffer cannot start, with or without a sound card.
        QTest::newRow("failed start")
            << QByteArray("tone 440 0 0 50 100\nend\n") << 1 << QStringLiteral("Soundcard Error!");
        // A frequency beyond the band is refused, not played with the tone before it.
        QTest::newRow("frequency out of range")
            << QByteArray("tone 30000 1 0 50 100\nend\n") << 1
            << QStringLiteral("The frequency (30000 Hz) must be above 0 and below");
    }

    void generatorRunsTheScriptAndEnds()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrText);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("run.vns"));
        writeFile(path, script);

        QProcess generator;
        generator.setProcessEnvironment(environment(home.path()));
        generator.setStandardInputFile(QProcess::nullDevice());
        generator.start(QStringLiteral(VARNELSIG_PATH), {path});
        QVERIFY(generator.waitForStarted(10000));
        QVERIFY2(generator.waitForFinished(60000), "the generator did not end by itself");
        const QString errors = QString::fromLocal8Bit(generator.readAllStandardError());
        QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
        QVERIFY2(generator.exitCode() == exitCode, qPrintable(errors));
        if (stderrText.isEmpty())
            QVERIFY2(!errors.contains(QStringLiteral("script")), qPrintable(errors));
        else
            QVERIFY2(errors.contains(stderrText), qPrintable(errors));
        // The settings are not saved.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/Kellwick"))));
    }

    void unplayableScriptReason_data()
    {
        addUnplayableRows();
        QTest::newRow("a script") << "play.vns" << QString();
        QTest::newRow("no dot before vns") << "playvns" << QString();
        QTest::newRow("tone settings file") << "tones.vnp" << QString();
        QTest::newRow("missing, other name") << "missing.txt" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void unplayableScriptReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString parameter = name.isEmpty() ? name : dir.filePath(name);
        QCOMPARE(varnel::scriptrun::unplayableScriptReason(parameter),
                 reason.isEmpty() ? reason : reason.arg(parameter));
    }

    // Without a display a parameter that looks like a script but cannot be played ends
    // the generator at once with the reason, instead of an invisible window that would
    // run for ever.
    void generatorEndsOnAnUnplayableScript_data() { addUnplayableRows(); }

    void generatorEndsOnAnUnplayableScript()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString parameter = dir.filePath(name);
        QTemporaryDir home;
        QProcess generator;
        generator.setProcessEnvironment(environment(home.path()));
        generator.start(QStringLiteral(VARNELSIG_PATH), {parameter});
        QVERIFY(generator.waitForStarted(10000));
        const bool ended = generator.waitForFinished(20000);
        if (!ended) {
            generator.kill();
            generator.waitForFinished(10000);
        }
        QVERIFY2(ended, "the generator did not end by itself");
        QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(generator.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(generator.readAllStandardError()),
                 reason.arg(parameter) + u'\n');
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/Kellwick"))));
    }

    // A parameter that does not look like a script starts the generator normally: it
    // keeps running.
    void otherParameterStartsNormally()
    {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("notes.txt"));
        writeFile(path, "end\n");
        QProcess generator;
        generator.setProcessEnvironment(environment(home.path()));
        generator.start(QStringLiteral(VARNELSIG_PATH), {path});
        QVERIFY(generator.waitForStarted(10000));
        QVERIFY(!generator.waitForFinished(4000));
        generator.kill();
        generator.waitForFinished(10000);
    }

private:
    // Parameters that end in "vns" in some letter case but name no script to play.
    static void addUnplayableRows()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // %1 stands for the parameter
        const QString cannotOpen = QStringLiteral("Cannot open file \"%1\".");
        const QString caseRule = QStringLiteral(
            "\"%1\" is not played as a script: a script's name must end in \"vns\" in lower case.");
        QTest::newRow("missing") << "missing.vns" << cannotOpen;
        QTest::newRow("missing, upper case") << "missing.VNS" << cannotOpen;
        QTest::newRow("folder") << "folder.vns" << cannotOpen;
        QTest::newRow("dangling link") << "dangling.vns" << cannotOpen;
        QTest::newRow("upper-case extension") << "PLAY.VNS" << caseRule;
        QTest::newRow("mixed case") << "play.Vns" << caseRule;
    }

    static QProcessEnvironment environment(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        // A private runtime folder (0700, as Qt wants it), so that stderr holds only what
        // the generator itself says.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        return environment;
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"

// The nine remembered settings: defaults, the all-or-nothing read, the written order
// and form, and the INI store that takes the registry's place off Windows.

#include "generator/settings/persistentsettings.h"
#include "generator/settings/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <vector>

using namespace varnel::settings;

namespace {

// Records what is written, in order, and answers reads from a map.
class FakeStore : public SettingsStore {
public:
    // A name held with an empty optional still counts as existing, which lets the store model a
    // value that is present but not readable as an integer.
    bool valueExists(const QString& name) const override { return m_values.count(name) != 0; }
    // A missing name and a name held with an empty optional both give nullopt here, so a caller
    // that must tell them apart has to ask valueExists as well.
    std::optional<std::int32_t> readInteger(const QString& name) const override
    {
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    // The name is logged at each call, so writing one name twice shows up twice in m_written,
    // while m_values keeps the last value.
    void writeInteger(const QString& name, std::int32_t value) override
    {
        m_written.push_back(name);
        m_values[name] = value;
    }
    // Nothing is held back until this call: writeInteger has already put the values into the map.
    // It just reports the outcome set in m_flushOk.
    bool flush() override { return m_flushOk; }

    // Indexing with [] inserts an empty optional for an unknown name, after which valueExists
    // would answer true. The tests therefore use [] for names already written and count or
    // valueExists to prove that a name is absent.
    std::map<QString, std::optional<std::int32_t>> m_values;
    // A vector, so that order and repeated writes can both be checked. The store does not clear
    // it; a test that wants to look at one save alone does so itself.
    std::vector<QString> m_written;
    bool m_flushOk = true;
};

const PersistentSettings kDefaults{};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once per row, fetching its columns with
// QFETCH. The tests read real INI files through QSettingsStore where parsing matters, and use
// FakeStore where the order or the absence of writes matters.
class TestPersistentSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsAreTheFirstRunChoices()
    {
        // Written as plain numbers because other tests compare with kDefaults and would follow a
        // changed default without failing.
        QCOMPARE(kDefaults.Fs, 1);
        QCOMPARE(kDefaults.Buffers, 2);
        QCOMPARE(kDefaults.BufferSize, 2);
        QCOMPARE(kDefaults.SoundQ, 1);
        QCOMPARE(kDefaults.WaveForm, 0);
        QVERIFY(!kDefaults.Flashscreenwhenfinished && !kDefaults.DisableScreensaver);
        QVERIFY(!kDefaults.FreqSlider1 && !kDefaults.PositiveOffset);
        QVERIFY(kDefaults.StatusBar);
    }

    void iniFileRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("expectStored");

        // Apart from DisableScreensaver, each value differs from its default, so a fall back to
        // the defaults cannot pass for a successful read. PositiveOffset=2 also covers a switch
        // stored as something other than 0 or 1.
        const QByteArray full = "Fs=4\nBuffers=0\nBufferSize=4\nSoundQ=0\nWaveForm=1\n"
                                "Flashscreenwhenfinished=1\nDisableScreensaver=0\n"
                                "FreqSlider1=1\nPositiveOffset=2\n";
        QTest::addRow("all nine values") << full << true;
        // The file still gets its [General] header from the test, so this is a readable file
        // without values.
        QTest::addRow("no file content") << QByteArray() << false;
        // The rows that change a value work on a copy, QByteArray(full), because replace edits in
        // place. Dropping the last value here and the first one below shows that neither alone
        // decides whether the set counts as stored.
        QTest::addRow("Fs but no PositiveOffset")
            << QByteArray(full).replace("PositiveOffset=2\n", "") << false;
        QTest::addRow("everything but Fs") << QByteArray(full).replace("Fs=4\n", "") << false;
        QTest::addRow("Fs as text") << QByteArray(full).replace("Fs=4", "Fs=fast") << false;
        QTest::addRow("switch as text")
            << QByteArray(full).replace("FreqSlider1=1", "FreqSlider1=yes") << false;
        QTest::addRow("index past its list") << QByteArray(full).replace("Fs=4", "Fs=7") << false;
        QTest::addRow("negative index")
            << QByteArray(full).replace("SoundQ=0", "SoundQ=-1") << false;
        // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0, a valid Buffers
        // index and the very value the full text holds, so a truncating read would look like a
        // success.
        QTest::addRow("wider than 32 bits")
            << QByteArray(full).replace("Buffers=0", "Buffers=4294967296") << false;
        // Together the next three rows mark the upper end of the wave form range: 2 and 5 are
        // accepted, 6 sends all nine back to their defaults.
        QTest::addRow("last tone wave form item")
            << QByteArray(full).replace("WaveForm=1", "WaveForm=2") << true;
        QTest::addRow("last wave form item, brown noise")
            << QByteArray(full).replace("WaveForm=1", "WaveForm=5") << true;
        QTest::addRow("wave form past its list")
            << QByteArray(full).replace("WaveForm=1", "WaveForm=6") << false;
    }

    // A read gives all nine stored values or all nine defaults, never a mix.
    void iniFileRead()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, expectStored);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QSettings keeps keys without a group in the [General] section of an INI file, so the
        // header is needed for the names to be found. The file is closed before the store opens
        // it, so that the buffered bytes are on disk.
        file.write("[General]\n" + ini);
        file.close();

        const PersistentSettings read = readPersistentSettings(QSettingsStore(path));
        if (!expectStored) {
            // The whole struct is compared: in a row such as "Fs as text" the other eight values
            // are valid, and a single one of them getting through would fail here.
            QVERIFY(read == kDefaults);
            return;
        }
        QCOMPARE(read.Fs, 4);
        QCOMPARE(read.Buffers, 0);
        QCOMPARE(read.BufferSize, 4);
        QCOMPARE(read.SoundQ, 0);
        // WaveForm is the one value that varies among the accepted rows, so the expected number is
        // taken from the row's own text: 2, 5, or the 1 of the full set.
        QCOMPARE(read.WaveForm, ini.contains("WaveForm=2")   ? 2
                                : ini.contains("WaveForm=5") ? 5
                                                             : 1);
        QVERIFY(read.Flashscreenwhenfinished);
        QVERIFY(!read.DisableScreensaver);
        QVERIFY(read.FreqSlider1);
        QVERIFY(read.PositiveOffset); // any non-zero value is on
    }

    void statusBarReadOnItsOwn_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("expectStoredNine");
        QTest::addColumn<bool>("expectStatusBar");

        const QByteArray nine = "Fs=4\nBuffers=0\nBufferSize=4\nSoundQ=0\nWaveForm=1\n"
                                "Flashscreenwhenfinished=1\nDisableScreensaver=0\n"
                                "FreqSlider1=1\nPositiveOffset=2\n";
        QTest::addRow("nine, no StatusBar") << nine << true << true;
        QTest::addRow("nine, StatusBar off") << nine + "StatusBar=0\n" << true << false;
        QTest::addRow("nine, StatusBar on") << nine + "StatusBar=1\n" << true << true;
        // A StatusBar that is no number falls back to its own default, on, and leaves the nine as
        // stored.
        QTest::addRow("nine, StatusBar as text") << nine + "StatusBar=no\n" << true << true;
        QTest::addRow("nine, StatusBar out of range") << nine + "StatusBar=2\n" << true << true;
        // Cut to 32 bits this value would be 0 and switch the bar off, so expecting on also rules
        // out truncation.
        QTest::addRow("nine, StatusBar past 32 bits") << nine + "StatusBar=4294967296\n"
                                                      << true << true;
        QTest::addRow("only StatusBar off") << QByteArray("StatusBar=0\n") << false << false;
        // The replacement is made on the copy before StatusBar is appended. Fs=7 sends the nine to
        // their defaults, yet the valid StatusBar=0 must still be honoured.
        QTest::addRow("broken nine, StatusBar off")
            << QByteArray(nine).replace("Fs=4", "Fs=7") + "StatusBar=0\n"
            << false << false;
    }

    // "StatusBar" and the nine do not pull each other to their defaults.
    void statusBarReadOnItsOwn()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, expectStoredNine);
        QFETCH(bool, expectStatusBar);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + ini);
        file.close();

        PersistentSettings read = readPersistentSettings(QSettingsStore(path));
        QCOMPARE(read.StatusBar, expectStatusBar);
        QCOMPARE(read.Fs, expectStoredNine ? 4 : kDefaults.Fs);
        // FreqSlider1 is 1 in the stored text and off by default, so its value equals the flag
        // saying whether the nine were taken.
        QCOMPARE(read.FreqSlider1, expectStoredNine);
        // Setting the bar back to its default takes it out of the comparison below. Otherwise the
        // row "only StatusBar off" would differ from kDefaults although its nine values are the
        // defaults.
        read.StatusBar = kDefaults.StatusBar;
        QCOMPARE(read == kDefaults, !expectStoredNine);
    }

    // With the status bar on, as it starts, a store that never had the value keeps only
    // the nine; once it has been off, it is kept either way.
    void statusBarWrittenOnceSwitchedOff()
    {
        FakeStore store;
        PersistentSettings settings;
        QVERIFY(writePersistentSettings(store, settings));
        // The steps of this test build on one store. The first save has the default bar and no
        // stored value, so it writes nine names and no tenth.
        QCOMPARE(store.m_written.size(), std::size_t{9});
        QVERIFY(!store.valueExists(QStringLiteral("StatusBar")));

        settings.StatusBar = false;
        store.m_written.clear();
        QVERIFY(writePersistentSettings(store, settings));
        // Being last in the list shows that StatusBar is written after the nine, whose order stays
        // as it was.
        QCOMPARE(store.m_written.back(), QStringLiteral("StatusBar"));
        QCOMPARE(*store.m_values["StatusBar"], 0);
        QVERIFY(!readPersistentSettings(store).StatusBar);

        settings.StatusBar = true;
        // The bar is at its default again, as in the first save, but the store now holds a value.
        // If the save skipped it, the old 0 would stay and the bar would come back off at the next
        // read.
        QVERIFY(writePersistentSettings(store, settings));
        QCOMPARE(*store.m_values["StatusBar"], 1);
        QVERIFY(readPersistentSettings(store).StatusBar);
    }

    void writesNineIntegersInOrder()
    {
        FakeStore store;
        PersistentSettings settings;
        settings.Fs = 4;
        settings.SoundQ = 0;
        settings.WaveForm = 1;
        settings.Flashscreenwhenfinished = true;
        settings.PositiveOffset = true;
        QVERIFY(writePersistentSettings(store, settings));

        // FreqSlider1 comes before DisableScreensaver here, unlike in the INI texts above.
        // StatusBar is absent because it has its default value and the store is empty.
        const std::vector<QString> order{"Fs",
                                         "Buffers",
                                         "BufferSize",
                                         "SoundQ",
                                         "WaveForm",
                                         "Flashscreenwhenfinished",
                                         "FreqSlider1",
                                         "DisableScreensaver",
                                         "PositiveOffset"};
        // Comparing the full list catches a missing, repeated, extra or misplaced name. QVERIFY
        // leaves the slot on failure, so the dereferences below are reached only when each name
        // has been written.
        QVERIFY(store.m_written == order);
        QCOMPARE(*store.m_values["Fs"], 4);
        QCOMPARE(*store.m_values["SoundQ"], 0);
        QCOMPARE(*store.m_values["WaveForm"], 1);
        QCOMPARE(*store.m_values["Flashscreenwhenfinished"], 1);
        QCOMPARE(*store.m_values["FreqSlider1"], 0);
        QCOMPARE(*store.m_values["PositiveOffset"], 1);
    }

    void switchOfTwoIsWrittenBackAsOne()
    {
        FakeStore store;
        // All nine must be present: with one missing the read would return the defaults, and
        // Flashscreenwhenfinished would be off instead of on.
        store.m_values = {{"Fs", 1},
                          {"Buffers", 2},
                          {"BufferSize", 2},
                          {"SoundQ", 1},
                          {"WaveForm", 0},
                          {"Flashscreenwhenfinished", 2},
                          {"FreqSlider1", 0},
                          {"DisableScreensaver", 0},
                          {"PositiveOffset", 0}};
        const PersistentSettings read = readPersistentSettings(store);
        QVERIFY(read.Flashscreenwhenfinished);
        // The stored 2 was read as true, and a bool is written as 0 or 1, so saving without any
        // change by the user still turns the 2 into a 1.
        QVERIFY(writePersistentSettings(store, read));
        QCOMPARE(*store.m_values["Flashscreenwhenfinished"], 1);
    }

    void outputOptionsReadOnTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("ramp");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("nineRead");
        QTest::addColumn<bool>("exact");
        const QByteArray nine = "Fs=4\nBuffers=0\nBufferSize=4\nSoundQ=0\nWaveForm=2\n"
                                "Flashscreenwhenfinished=1\nDisableScreensaver=0\n"
                                "FreqSlider1=1\nPositiveOffset=1\n";
        QTest::newRow("both missing") << nine << 0 << 0 << true << false;
        QTest::newRow("both set") << nine + "RampTime=20\nChannels=4\n" << 20 << 4 << true << false;
        // A refused value falls back alone: RampTime=7 becomes 0 while Channels=2 is kept. The
        // other rows show 5, 10, 20 and 50 being accepted.
        QTest::newRow("ramp not offered") << nine + "RampTime=7\nChannels=2\n"
                                          << 0 << 2 << true << false;
        QTest::newRow("ramp no number") << nine + "RampTime=soft\nChannels=3\n"
                                        << 0 << 3 << true << false;
        // 4 is accepted above and 5 is refused here, which fixes the upper end of the channel
        // values; the next row does the same below 0.
        QTest::newRow("channels out of range") << nine + "RampTime=50\nChannels=5\n"
                                               << 50 << 0 << true << false;
        QTest::newRow("negative channels") << nine + "RampTime=5\nChannels=-1\n"
                                           << 5 << 0 << true << false;
        QTest::newRow("exact length") << nine + "ExactLength=1\n" << 0 << 0 << true << true;
        QTest::newRow("exact length off") << nine + "ExactLength=0\n" << 0 << 0 << true << false;
        // Unlike the switches among the nine, where 2 means on, a 2 here leaves the option off.
        QTest::newRow("exact length neither 0 nor 1") << nine + "ExactLength=2\n"
                                                      << 0 << 0 << true << false;
        // The options do not depend on the nine either.
        QTest::newRow("nine incomplete")
            << QByteArray("Fs=4\nRampTime=10\nChannels=1\n") << 10 << 1 << false << false;
    }

    void outputOptionsReadOnTheirOwn()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, ramp);
        QFETCH(int, channels);
        QFETCH(bool, nineRead);
        QFETCH(bool, exact);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + ini);
        file.close();
        const QSettingsStore store(path);
        const OutputOptionSettings options = readOutputOptionSettings(store);
        QCOMPARE(options.RampTime, ramp);
        QCOMPARE(options.Channels, channels);
        QCOMPARE(options.ExactLength, exact);
        // The nine are read from the same store to show independence both ways: in the last row
        // Fs=4 stands without the other eight and reads as its default, while RampTime=10 and
        // Channels=1 are taken.
        QCOMPARE(readPersistentSettings(store).Fs, nineRead ? 4 : kDefaults.Fs);
    }

    void outputOptionsWrittenOnlyOnceChosen()
    {
        // Never chosen: nothing is added to the store.
        FakeStore store;
        writeOutputOptionSettings(store, {});
        QVERIFY(store.m_written.empty());
        // Chosen, then set back to Off and Mono: the stored values follow.
        writeOutputOptionSettings(store, {10, 0});
        // Channels is 0 and not yet stored, so RampTime is the one name written.
        QVERIFY((store.m_written == std::vector<QString>{"RampTime"}));
        QCOMPARE(*store.m_values["RampTime"], 10);
        writeOutputOptionSettings(store, {0, 2});
        // RampTime is back at 0 but was stored as 10 before, so it must be overwritten; skipping
        // defaults regardless of the store would bring the 10 back at the next start.
        QCOMPARE(*store.m_values["RampTime"], 0);
        QCOMPARE(*store.m_values["Channels"], 2);
        writeOutputOptionSettings(store, {});
        QCOMPARE(*store.m_values["Channels"], 0);
        // count is used because [] would itself add the name being checked for.
        QVERIFY(!store.m_values.count("ExactLength"));
        // Exact tone length likewise.
        writeOutputOptionSettings(store, {0, 0, true});
        QCOMPARE(*store.m_values["ExactLength"], 1);
        writeOutputOptionSettings(store, {});
        QCOMPARE(*store.m_values["ExactLength"], 0);
    }

    void remoteControlReadOnItsOwn_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("port");
        QTest::newRow("neither") << QByteArray("Fs=4\n") << false << 5025;
        QTest::newRow("both") << QByteArray("RemoteControl=1\nRemotePort=5099\n") << true << 5099;
        // 1024 is accepted as it stands, while 80 in a row below falls back to 5025. The switch
        // keeps its stored value in both rows, so a bad port does not turn it off.
        QTest::newRow("off, lowest port")
            << QByteArray("RemoteControl=0\nRemotePort=1024\n") << false << 1024;
        QTest::newRow("switch neither 0 nor 1") << QByteArray("RemoteControl=2\n") << false << 5025;
        QTest::newRow("privileged port")
            << QByteArray("RemoteControl=1\nRemotePort=80\n") << true << 5025;
        // 65536 is one more than 16 bits can hold, so it gives the default port, not the 0 that
        // cutting it would leave.
        QTest::newRow("port beyond 16 bits") << QByteArray("RemotePort=65536\n") << false << 5025;
        QTest::newRow("port no number") << QByteArray("RemotePort=scpi\n") << false << 5025;
    }

    void remoteControlReadOnItsOwn()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, on);
        QFETCH(int, port);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + ini);
        file.close();
        const RemoteControlSettings remote = readRemoteControlSettings(QSettingsStore(path));
        QCOMPARE(remote.RemoteControl, on);
        QCOMPARE(remote.RemotePort, port);
    }

    void remoteControlWrittenOnlyOnceChanged()
    {
        FakeStore store;
        writeRemoteControlSettings(store, {});
        QVERIFY(store.m_written.empty());
        writeRemoteControlSettings(store, {true, 5025});
        // 5025 is the default port and the store has none, so just the switch is written.
        QVERIFY((store.m_written == std::vector<QString>{"RemoteControl"}));
        QCOMPARE(*store.m_values["RemoteControl"], 1);
        // Switched off again: the stored value follows; the port was never changed.
        writeRemoteControlSettings(store, {});
        QCOMPARE(*store.m_values["RemoteControl"], 0);
        QVERIFY(!store.m_values.count("RemotePort"));
        // The switch is off here, yet the port differs from its default and is stored all the
        // same.
        writeRemoteControlSettings(store, {false, 6000});
        QCOMPARE(*store.m_values["RemotePort"], 6000);
    }

    void iniRoundTripAndFailedFlush()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the store has to create it for the save to
        // succeed.
        const QString path = dir.filePath(QStringLiteral("sub/settings.ini"));
        PersistentSettings settings;
        settings.Fs = 3;
        settings.BufferSize = 0;
        settings.DisableScreensaver = true;
        {
            // The store lives in its own block so that it is destroyed before the file is read by
            // a second one; the comparison then covers what reached the disk.
            QSettingsStore store(path);
            QVERIFY(writePersistentSettings(store, settings));
        }
        QVERIFY(readPersistentSettings(QSettingsStore(path)) == settings);

        // A folder that cannot be made (a file stands where it should be).
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSettingsStore blocked(dir.filePath(QStringLiteral("blocker/settings.ini")));
        // The failure is reported as false from the save, not as an exception, and location still
        // names the path that could not be written.
        QVERIFY(!writePersistentSettings(blocked, settings));
        QCOMPARE(blocked.location(), dir.filePath(QStringLiteral("blocker/settings.ini")));
    }

    // A stored file that does not read as settings is kept beside as ".bad" (replacing
    // an older one) and a fresh file takes its place, at every such save.
    void unreadableFileIsSetAsideAndRewritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        const QString aside = path + QStringLiteral(".bad");
        PersistentSettings settings;
        settings.Fs = 4;
        settings.FreqSlider1 = true;
        // The first text contains a zero byte, which would end it after 19 bytes, so its length of
        // 21 is given. Both passes use the same path: the second finds the ".bad" file of the
        // first and must replace it.
        for (const QByteArray& garbage :
             {QByteArray("junk\n[unterminated\n\x00\x9c", 21), QByteArray("[[[\xff")}) {
            QFile file(path);
            // WriteOnly truncates, so in the second pass the good file left by the first is
            // overwritten by the garbage.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
            file.close();
            {
                QSettingsStore store(path);
                QCOMPARE(readPersistentSettings(store), PersistentSettings{});
                QVERIFY(writePersistentSettings(store, settings));
            }
            QVERIFY(readPersistentSettings(QSettingsStore(path)) == settings);
            QFile bad(aside);
            QVERIFY(bad.open(QIODevice::ReadOnly));
            // The set-aside file must match byte for byte, zero byte included, so that nothing of
            // the user's old file is lost.
            QCOMPARE(bad.readAll(), garbage);
        }
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The .moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPersistentSettings)
#include "test_persistentsettings.moc"

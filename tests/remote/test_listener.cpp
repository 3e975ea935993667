// The listener over real loopback sockets, with a fake window behind it: what reaches
// a client, what a misbehaving client costs the others, and where the window's errors
// go while a client's command runs.

#include "generator/remote/listener.h"
#include "tests/remote/fakeinstrument.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using varnel::remote::kMaxClients;
using varnel::remote::kMaxLineLength;
using varnel::remote::Listener;
using varnel::remote::testing::FakeInstrument;

namespace {

// A port nobody listens on now.
quint16 freePort()
{
    // Port 0 lets the system pick an unused number. The probe closes as it goes out of scope,
    // after the number has been read, so the caller can bind the port itself.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The wait does not run the listener: the system completes the connection before the listener, on
// this same thread, has accepted it. A test that counts clients must therefore let the event loop
// run first. A failed connection is not reported here and shows later as an empty answer.
std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->waitForConnected(5000);
    return socket;
}

// One response line, waiting in the event loop (the listener runs on it too).
QByteArray readLine(QTcpSocket& socket, int ms = 5000)
{
    QElapsedTimer waited;
    waited.start();
    // Blocking on the socket would starve the listener, so the loop polls between short turns of
    // the event loop. After the time limit the result is empty or partial, and the caller's
    // comparison fails instead of hanging.
    while (!socket.canReadLine() && waited.elapsed() < ms)
        QTest::qWait(5);
    return socket.readLine().trimmed();
}

// A window whose On/Off raises an error box, as a refused start does.
class BoxingInstrument : public FakeInstrument {
public:
    // Set after construction, since the Listener takes the instrument in its own constructor. It
    // must be set before anything presses On/Off.
    Listener* listener = nullptr;
    bool boxShown = false;
    void pressOnOff() override
    {
        // A true result means that a running client command has taken the error, so no box is due.
        if (!listener->takeError(QStringLiteral("Frequency 30000 Hz is out of range")))
            boxShown = true;
    }
};

} // namespace

class TestListener : public QObject {
    Q_OBJECT

private slots:
    void answersOnBothLoopbackAddresses()
    {
        FakeInstrument instrument;
        Listener listener(instrument, instrument);
        const quint16 port = freePort();
        QVERIFY2(listener.listen(port), qPrintable(listener.errorString()));
        // IPv4 comes first because QSKIP leaves the whole slot: a host without IPv6 still gets the
        // first address tested.
        for (const QHostAddress& address :
             {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            QTcpSocket socket;
            socket.connectToHost(address, port);
            if (!socket.waitForConnected(5000) &&
                address.protocol() == QAbstractSocket::IPv6Protocol)
                QSKIP("this host has no IPv6 loopback");
            // Two lines in one write, the first ended by CR LF and the second by a bare LF, must
            // be split and answered apart. Setting the frequency answers nothing, so only 440
            // comes back for the second.
            socket.write("*idn?\r\nFREQ 440;:FREQ?\n");
            QCOMPARE(readLine(socket), QByteArray("Kellwick,Varnel Generator,0,3.4"));
            QCOMPARE(readLine(socket), QByteArray("440"));
        }
        listener.close();
        QVERIFY(!listener.isListening());
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!late.waitForConnected(2000));
    }

    void aPortHeldByAnotherProgramIsRefused()
    {
        FakeInstrument instrument;
        Listener listener(instrument, instrument);
        for (const QHostAddress& address :
             {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            QTcpServer other;
            if (!other.listen(address, 0))
                continue; // no IPv6 here
            // The other server holds the port on one loopback address only. Listening must fail as
            // a whole and not carry on with the address that is still free.
            QVERIFY(!listener.listen(other.serverPort()));
            QVERIFY(!listener.isListening());
            QVERIFY(!listener.errorString().isEmpty());
        }
    }

    void overlongLineIsRefusedAndTheRestServed()
    {
        FakeInstrument instrument;
        Listener listener(instrument, instrument);
        QVERIFY(listener.listen(freePort()));
        const auto socket = connectTo(listener.port());
        // Exactly the longest line passes; one more character is refused with its rest.
        const QByteArray longest = "FREQ 440" + QByteArray(kMaxLineLength - 8, ' ');
        // The 8 characters of FREQ 440 and the blanks make exactly kMaxLineLength, and the CR does
        // not count towards it. The second line exceeds the limit by its 9 leading characters, so
        // its FREQ 500 must not be carried out either.
        socket->write(longest + "\r\n" + "FREQ 500;" + QByteArray(kMaxLineLength, 'x') +
                      "\nFREQ?;:SYST:ERR?;ERR?\n");
        // 440 shows both that the longest line ran and that FREQ 500 did not. ERR? is read
        // relative to SYST, and its "No error" shows that the long line left a single entry.
        QCOMPARE(readLine(*socket),
                 QByteArray("440;-363,\"Input buffer overrun;line longer than 4096 "
                            "characters\";0,\"No error\""));
    }

    void ninthClientIsRefusedAtOnce()
    {
        FakeInstrument instrument;
        Listener listener(instrument, instrument);
        QVERIFY(listener.listen(freePort()));
        QSignalSpy counts(&listener, &Listener::clientCountChanged);
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kMaxClients; ++i)
            clients.push_back(connectTo(listener.port()));
        QTRY_COMPARE(listener.clientCount(), kMaxClients);
        const auto ninth = connectTo(listener.port());
        // The connection itself may succeed, as the system completes it before the listener sees
        // it. The refusal therefore shows as a disconnect soon afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(ninth->state(), QAbstractSocket::UnconnectedState, 2000);
        QCOMPARE(listener.clientCount(), kMaxClients);
        // The eight are served still; one that goes mid-line harms nobody.
        clients[0]->write("FREQ 12");
        // Without the flush, abort would discard the unsent bytes and the listener would never see
        // the half line.
        clients[0]->flush();
        clients[0]->abort();
        QTRY_COMPARE(listener.clientCount(), kMaxClients - 1);
        clients[1]->write("FREQ?\n");
        // 1000 is the fake's starting value, so the unfinished FREQ 12 was dropped with its
        // client.
        QCOMPARE(readLine(*clients[1]), QByteArray("1000"));
        QCOMPARE(counts.last().at(0).toInt(), kMaxClients - 1);
    }

    void opcWaitsWithoutHoldingOthers()
    {
        FakeInstrument instrument;
        // The fake loops by default, and a looping tone would let *OPC? answer at once.
        instrument.switches[varnel::remote::Switch::Loop] = false;
        Listener listener(instrument, instrument);
        QVERIFY(listener.listen(freePort()));
        const auto waiting = connectTo(listener.port());
        const auto other = connectTo(listener.port());
        waiting->write("OUTP ON;*OPC?\nFREQ?\n");
        // Gives the listener time to take the first client's lines, so that its *OPC? is already
        // held when the other client asks.
        QTest::qWait(100);
        other->write("*IDN?\n");
        QCOMPARE(readLine(*other), QByteArray("Kellwick,Varnel Generator,0,3.4"));
        QVERIFY(!waiting->canReadLine());
        QElapsedTimer ended;
        ended.start();
        // Only a plain field changes and no signal is sent, so the listener has to notice the end
        // of the tone by itself. The limit of 200 ms below bounds how long that may take.
        instrument.active = false;
        QCOMPARE(readLine(*waiting), QByteArray("1"));
        QVERIFY2(ended.elapsed() < 200, qPrintable(QString::number(ended.elapsed())));
        QCOMPARE(readLine(*waiting), QByteArray("1000"));
    }

    void windowErrorsGoToTheClientWhoseCommandRuns()
    {
        BoxingInstrument instrument;
        Listener listener(instrument, instrument);
        instrument.listener = &listener;
        QVERIFY(listener.listen(freePort()));
        const auto client = connectTo(listener.port());
        // The fake's 1000 Hz passes its range check, so the error can only come from pressing
        // On/Off. It must be in the queue before the next command of the same line reads it.
        client->write("OUTP ON;:SYST:ERR?\n");
        QCOMPARE(readLine(*client),
                 QByteArray("-200,\"Execution error;Frequency 30000 Hz is out of range\""));
        QVERIFY(!instrument.boxShown);
        // Outside a client's command the window shows its box as always.
        instrument.pressOnOff();
        QVERIFY(instrument.boxShown);
    }
};

QTEST_GUILESS_MAIN(TestListener)
#include "test_listener.moc"

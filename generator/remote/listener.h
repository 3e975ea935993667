#pragma once
// The socket side of remote control: a TCP listener on the loopback addresses only
// (127.0.0.1 and ::1), one Session per client, at most kMaxClients at a time.
//
// Threads: everything runs on the UI thread, in the event loop, like a user's input.
// A client's lines are read only while its session is not waiting on *OPC? or *WAI;
// what it sends meanwhile stays in the socket (the read buffer is bounded), so a
// client that floods costs its own queue and nothing else. A line longer than
// kMaxLineLength is refused and dropped to its end without being kept. A session that
// waits is looked at again by a short timer, which runs only while one waits.

#include "generator/remote/commands.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace varnel::remote {

inline constexpr int kMaxClients = 8;

class Listener : public QObject {
    Q_OBJECT

public:
    Listener(Instrument& instrument, ScriptControl& scripts, QObject* parent = nullptr);
    ~Listener() override;

    // Listens on `port` of both loopback addresses (a host without IPv6 gets the IPv4
    // one alone). False, with the reason in errorString(), when 127.0.0.1 could not be
    // opened or another program holds the port on ::1; a listener already open is
    // closed first.
    bool listen(quint16 port);
    // Stops listening and lets every client go.
    void close();
    bool isListening() const;
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    int clientCount() const { return static_cast<int>(m_clients.size()); }

    // An error the window would show in a box: while a client's command runs, or a
    // script a client started, it goes to that client's error queue and true is
    // returned; otherwise false, and the box is shown as always.
    bool takeError(const QString& text);

signals:
    // A client came or went.
    void clientCountChanged(int count);

private:
    struct Client;
    void accept(QTcpServer& server);
    void drop(Client& client);
    void pollWaiting();
    // Reads and runs what the client has sent, as far as its session lets it.
    void readLines(Client& client);

    Instrument& m_instrument;
    ScriptControl& m_scripts;
    std::unique_ptr<QTcpServer> m_v4;
    std::unique_ptr<QTcpServer> m_v6;
    std::vector<std::unique_ptr<Client>> m_clients;
    QTimer m_waitTimer;
    quint16 m_port = 0;
    QString m_error;
    // The client whose command runs now, and the one whose script runs.
    Client* m_running = nullptr;
    QPointer<QTcpSocket> m_scriptOwner;
    bool m_remoteScript = false;
};

} // namespace varnel::remote

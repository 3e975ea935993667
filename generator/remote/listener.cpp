#include "generator/remote/listener.h"

#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <utility>

namespace varnel::remote {

namespace {

// What a client may have unread in its socket before the system holds it back: a
// longest line with its terminator, and a little more.
constexpr qint64 kReadBuffer = 2 * static_cast<qint64>(kMaxLineLength) + 16;
// Responses a client has not taken yet; beyond this its lines wait.
constexpr qint64 kMaxUnsent = 1 << 20;
// How often a waiting *OPC? looks again: well inside the 0.2 s a client may expect.
constexpr int kWaitPollMs = 20;

} // namespace

struct Listener::Client {
    Client(QTcpSocket* s, Instrument& instrument, ScriptControl& scripts)
        : socket(s), session(instrument, scripts)
    {}
    QTcpSocket* socket;
    Session session;
    // Dropping an overlong line up to its end.
    bool discarding = false;
    // Inside readLines, which must not run twice at once for one client.
    bool reading = false;
    bool gone = false;
};

Listener::Listener(Instrument& instrument, ScriptControl& scripts, QObject* parent)
    : QObject(parent), m_instrument(instrument), m_scripts(scripts)
{
    m_waitTimer.setInterval(kWaitPollMs);
    connect(&m_waitTimer, &QTimer::timeout, this, &Listener::pollWaiting);
}

Listener::~Listener()
{
    close();
}

bool Listener::listen(quint16 port)
{
    close();
    m_error.clear();
    QAbstractSocket::SocketError failure = QAbstractSocket::UnknownSocketError;
    auto open = [this, port, &failure](const QHostAddress& address) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(address, port)) {
            failure = server->serverError();
            if (m_error.isEmpty())
                m_error = server->errorString();
            return std::unique_ptr<QTcpServer>();
        }
        QTcpServer* raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { accept(*raw); });
        return server;
    };
    // Clients mostly come to 127.0.0.1: without it nothing counts. A host without IPv6
    // has no ::1 to listen on, but where another program holds the port there the
    // clients would be split between two programs.
    m_v4 = open(QHostAddress(QHostAddress::LocalHost));
    if (m_v4)
        m_v6 = open(QHostAddress(QHostAddress::LocalHostIPv6));
    if (!m_v4 || (!m_v6 && failure == QAbstractSocket::AddressInUseError)) {
        const QString reason = m_error;
        close();
        m_error = reason;
        return false;
    }
    m_error.clear();
    m_port = port;
    return true;
}

void Listener::close()
{
    m_v4.reset();
    m_v6.reset();
    m_port = 0;
    const bool hadClients = !m_clients.empty();
    for (const std::unique_ptr<Client>& client : m_clients) {
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
    }
    m_clients.clear();
    m_waitTimer.stop();
    if (hadClients)
        emit clientCountChanged(0);
}

bool Listener::isListening() const
{
    return m_v4 || m_v6;
}

void Listener::accept(QTcpServer& server)
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        if (m_clients.size() >= static_cast<std::size_t>(kMaxClients)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadBuffer);
        m_clients.push_back(std::make_unique<Client>(socket, m_instrument, m_scripts));
        Client* client = m_clients.back().get();
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { readLines(*client); });
        // A client that takes its responses may send again.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, client] { readLines(*client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { drop(*client); });
        emit clientCountChanged(clientCount());
        // Lines may have come with the connection.
        readLines(*client);
    }
}

void Listener::drop(Client& client)
{
    if (client.reading) {
        client.gone = true;
        return;
    }
    client.socket->disconnect(this);
    client.socket->deleteLater();
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [&client](const auto& c) { return c.get() == &client; });
    if (found != m_clients.end())
        m_clients.erase(found);
    emit clientCountChanged(clientCount());
}

void Listener::readLines(Client& client)
{
    if (client.reading || client.gone)
        return;
    client.reading = true;
    QTcpSocket& socket = *client.socket;
    while (!client.session.waiting() && !client.gone && socket.bytesToWrite() < kMaxUnsent) {
        const QByteArray head = socket.peek(static_cast<qint64>(kMaxLineLength) + 2);
        if (head.isEmpty())
            break;
        const qsizetype end = head.indexOf('\n');
        if (client.discarding) {
            // The rest of an overlong line goes unread into nothing.
            socket.skip(end < 0 ? head.size() : end + 1);
            client.discarding = end < 0;
            continue;
        }
        if (end < 0) {
            // Room for the longest line and its CR LF, and still no line feed.
            if (head.size() >= static_cast<qsizetype>(kMaxLineLength) + 2) {
                client.session.lineTooLong();
                client.discarding = true;
                continue;
            }
            break;
        }
        QByteArray line = socket.read(end + 1);
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > static_cast<qsizetype>(kMaxLineLength)) {
            client.session.lineTooLong();
            continue;
        }
        client.session.takeLine(
            std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        const bool scriptBefore = m_scripts.scriptRunning();
        // Saved and put back: a handler that runs an event loop may serve another client.
        Client* const outer = std::exchange(m_running, &client);
        const std::string response = client.session.run();
        m_running = outer;
        if (!scriptBefore && m_scripts.scriptRunning()) {
            m_remoteScript = true;
            m_scriptOwner = client.socket;
        }
        if (!response.empty())
            socket.write(response.data(), static_cast<qint64>(response.size()));
    }
    if (client.session.waiting() && !m_waitTimer.isActive())
        m_waitTimer.start();
    client.reading = false;
    if (client.gone)
        drop(client);
}

void Listener::pollWaiting()
{
    // A copy: a client may go while its lines run.
    std::vector<Client*> clients;
    for (const std::unique_ptr<Client>& client : m_clients)
        clients.push_back(client.get());
    for (Client* client : clients) {
        // One that went while another's command ran is gone from the list.
        const bool present = std::any_of(m_clients.begin(), m_clients.end(),
                                         [client](const auto& c) { return c.get() == client; });
        if (!present || !client->session.waiting() || client->reading || client->gone)
            continue;
        client->reading = true;
        Client* const outer = std::exchange(m_running, client);
        const std::string response = client->session.run();
        m_running = outer;
        client->reading = false;
        if (!response.empty())
            client->socket->write(response.data(), static_cast<qint64>(response.size()));
        if (client->gone) {
            drop(*client);
            continue;
        }
        if (!client->session.waiting())
            readLines(*client);
    }
    const bool stillWaiting = std::any_of(m_clients.begin(), m_clients.end(),
                                          [](const auto& c) { return c->session.waiting(); });
    if (!stillWaiting)
        m_waitTimer.stop();
}

bool Listener::takeError(const QString& text)
{
    const std::string detail = text.simplified().toStdString();
    if (m_running) {
        m_running->session.executionError(detail);
        return true;
    }
    if (!m_remoteScript)
        return false;
    if (!m_scripts.scriptRunning()) {
        m_remoteScript = false;
        return false;
    }
    // The client that started the script may have gone; its errors go with it.
    for (const std::unique_ptr<Client>& client : m_clients) {
        if (client->socket == m_scriptOwner)
            client->session.executionError(detail);
    }
    return true;
}

} // namespace varnel::remote

#include "tunnel/uapi_exchange.h"

#include <QCoroSignal>
#include <memory>

namespace velmora {

namespace {
// Not there, or every instance busy: the engine may be starting or between requests.
bool isPassing(QLocalSocket::LocalSocketError error)
{
    return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
        || error == QLocalSocket::SocketTimeoutError;
}
}

QCoro::Task<UapiReply> UapiExchange::run(QString channelPath, QByteArray request, std::chrono::milliseconds limit)
{
    // Deleted later: the coroutine may resume inside the exchange's own signal.
    const auto release = [](UapiExchange* exchange) { exchange->deleteLater(); };
    std::unique_ptr<UapiExchange, decltype(release)> exchange(
        new UapiExchange(std::move(channelPath), std::move(request), limit), release);
    // Started from the event loop, so that not even an immediate failure is missed here.
    QTimer::singleShot(0, exchange.get(), &UapiExchange::start);
    // The exchange's own timer ends it; the margin only guards against a lost signal.
    co_await qCoro(exchange.get(), &UapiExchange::finished, limit + std::chrono::milliseconds(500));
    co_return exchange->m_done ? exchange->m_result : UapiReply{std::nullopt, UapiStatus::glitch};
}

UapiExchange::UapiExchange(QString channelPath, QByteArray request, std::chrono::milliseconds limit)
    : m_path(std::move(channelPath)), m_request(std::move(request))
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(limit);
    connect(&m_limit, &QTimer::timeout, this, [this] { finish({std::nullopt, UapiStatus::glitch}); });
    connect(&m_socket, &QLocalSocket::connected, this, &UapiExchange::onConnected);
    connect(&m_socket, &QLocalSocket::readyRead, this, &UapiExchange::onReadable);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &UapiExchange::onError);
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] {
        onReadable();
        finish({std::nullopt, UapiStatus::glitch}); // closed before the empty line
    });
}

void UapiExchange::start()
{
    m_limit.start();
    m_socket.connectToServer(m_path);
}

void UapiExchange::onConnected()
{
    m_connected = true;
    if (m_socket.write(m_request) != m_request.size())
        finish({std::nullopt, UapiStatus::glitch});
}

void UapiExchange::onReadable()
{
    if (m_done)
        return;
    const QByteArray chunk = m_socket.readAll();
    switch (m_reader.append(std::string_view(chunk.constData(), std::size_t(chunk.size())))) {
    case UapiReplyReader::State::complete:
        finish({QString::fromStdString(m_reader.bytes()), UapiStatus::ok});
        break;
    case UapiReplyReader::State::tooLong:
        finish({std::nullopt, UapiStatus::dead});
        break;
    case UapiReplyReader::State::incomplete:
        break;
    }
}

void UapiExchange::onError(QLocalSocket::LocalSocketError error)
{
    if (m_connected) {
        onReadable(); // what arrived before the peer closed may be the whole reply
        finish({std::nullopt, UapiStatus::glitch});
        return;
    }
    finish({std::nullopt, isPassing(error) ? UapiStatus::glitch : UapiStatus::dead});
}

void UapiExchange::finish(UapiReply result)
{
    if (m_done)
        return;
    m_done = true;
    m_result = std::move(result);
    m_limit.stop();
    m_socket.abort();
    Q_EMIT finished();
}

}

#pragma once
#include "api/records/new_ticket.h"
#include "api/records/ticket_list.h"
#include "api/records/ticket_thread.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {
class AppRoot;
class WindowActivity;

// What the support chat reaches outside itself: the backend calls, the connection log, the
// clock and its periods. Tests hand in fakes; the app takes them from the root.
struct SupportSources
{
    std::function<QCoro::Task<TicketList>()> listTickets;
    std::function<QCoro::Task<TicketThread>(QString)> getThread;
    std::function<QCoro::Task<std::optional<TicketThread>>(QString, QString)> waitThread;
    std::function<QCoro::Task<TicketThread>(NewTicket)> createTicket;
    std::function<QCoro::Task<TicketThread>(QString, QString)> postMessage;
    std::function<QCoro::Task<TicketThread>(QString, QByteArray, QString)> uploadImage;
    // The connection log's last lines, or none.
    std::function<std::optional<QString>()> readLogTail;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    QString baseUrl; // for the images' media addresses
    bool available = false; // a signed-in user's support client exists

    std::chrono::milliseconds listPeriod = std::chrono::seconds(20);
    std::chrono::milliseconds pollRetryWait = std::chrono::seconds(3);
    std::chrono::milliseconds pollMinimumPass = std::chrono::milliseconds(500);
    // While it says the window is in the background, the list refresh and the conversation's
    // poll pause; they catch up at once when it is back. None: always polled.
    WindowActivity* activity = nullptr;

    // The root's current support client (looked up at each call, so a new login's client
    // is used) and the process's connection log.
    static SupportSources fromRoot(AppRoot* root);
};

}

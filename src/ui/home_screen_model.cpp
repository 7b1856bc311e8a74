/*
 * Derives the home screen's texts and flags from inputs the QML shell writes: orb state, reconnect
 * counts, exit and relay ids, layout mode, timestamps and three watched objects. Each setter
 * ignores an unchanged value and otherwise emits inputsChanged, the one signal shared by all
 * derived properties, so QML rereads them all after any input changes. The catalogue, sharing
 * values and console detector forward their own change signals into it. Derived values are
 * computed on each read and never cached.
 */
#include "ui/home_screen_model.h"

#include "api/records/server_node.h"
#include "connection/ping_orb_state.h"
#include "app/persian_format.h"
#include "ui/server_look.h"

#include <algorithm>

namespace velmora {

void HomeScreenModel::setOrbState(int state)
{
    if (state == m_orbState)
        return;
    m_orbState = state;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setReconnectAttempt(int attempt)
{
    if (attempt == m_reconnectAttempt)
        return;
    m_reconnectAttempt = attempt;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setReconnectAttempts(int attempts)
{
    if (attempts == m_reconnectAttempts)
        return;
    m_reconnectAttempts = attempts;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setExitId(const QString& id)
{
    if (id == m_exitId)
        return;
    m_exitId = id;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setViaId(const QString& id)
{
    if (id == m_viaId)
        return;
    m_viaId = id;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setCatalogue(ShellCatalogue* catalogue)
{
    if (catalogue == m_catalogue)
        return;
    // The old catalogue's connections are cut, so a replaced catalogue no longer triggers
    // refreshes. QPointer clears the member if the catalogue is destroyed.
    if (m_catalogue)
        disconnect(m_catalogue, nullptr, this, nullptr);
    m_catalogue = catalogue;
    if (m_catalogue)
        connect(m_catalogue, &ShellCatalogue::serversChanged, this, &HomeScreenModel::inputsChanged);
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setConnectedSince(qint64 ms)
{
    if (ms == m_connectedSince)
        return;
    m_connectedSince = ms;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setNow(qint64 ms)
{
    if (ms == m_now)
        return;
    m_now = ms;
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setSharingValues(SharingValues* values)
{
    if (values == m_sharingValues)
        return;
    if (m_sharingValues)
        disconnect(m_sharingValues, nullptr, this, nullptr);
    m_sharingValues = values;
    if (m_sharingValues)
        connect(m_sharingValues, &SharingValues::currentSharingChanged, this, &HomeScreenModel::inputsChanged);
    Q_EMIT inputsChanged();
}

void HomeScreenModel::setConsoleDetector(ConsoleDetector* detector)
{
    if (detector == m_consoleDetector)
        return;
    if (m_consoleDetector)
        disconnect(m_consoleDetector, nullptr, this, nullptr);
    m_consoleDetector = detector;
    if (m_consoleDetector)
        connect(m_consoleDetector, &ConsoleDetector::valueChanged, this, &HomeScreenModel::inputsChanged);
    Q_EMIT inputsChanged();
}

bool HomeScreenModel::exitChosen() const
{
    return !m_exitId.isEmpty();
}

bool HomeScreenModel::serversListed() const
{
    return m_catalogue && !m_catalogue->servers().isEmpty();
}

QString HomeScreenModel::serverName(const QString& id) const
{
    // An empty id or a missing catalogue gives an empty name, and so does an id not found among
    // the servers.
    if (!m_catalogue || id.isEmpty())
        return {};
    const std::optional<ServerNode> node = server_look::findNode(m_catalogue->servers(), id);
    return node ? server_look::shortName(*node) : QString();
}

QString HomeScreenModel::statusTitle() const
{
    // The int property is cast to PingOrbState; off and on share the default title.
    switch (PingOrbState(m_orbState)) {
    case PingOrbState::connecting:
        return m_reconnectAttempts > 0 ? QStringLiteral("در حال وصل شدن دوباره…") : QStringLiteral("در حال اتصال…");
    case PingOrbState::disconnecting: return QStringLiteral("در حال قطع کردن…");
    case PingOrbState::off:
    case PingOrbState::on: break;
    }
    return QStringLiteral("روشن کن");
}

QString HomeScreenModel::statusHint() const
{
    switch (PingOrbState(m_orbState)) {
    case PingOrbState::connecting:
        // The "attempt X of Y" count appears only once a reconnect run has reached its first
        // attempt; attempt 2 of 5 is shown in Persian digits. Before that, only the
        // lost-connection hint appears.
        if (m_reconnectAttempts > 0 && m_reconnectAttempt > 0)
            return toPersianDigits(QStringLiteral("تلاش %1 از %2 — برای لغو، روی دایره بزن")
                                       .arg(m_reconnectAttempt)
                                       .arg(m_reconnectAttempts));
        if (m_reconnectAttempts > 0)
            return QStringLiteral("اتصال قطع شد — برای لغو، روی دایره بزن");
        return QStringLiteral("برای لغو، دوباره روی دایره بزن");
    case PingOrbState::disconnecting: return QStringLiteral("اتصالت دارد به حالت عادی برمیگردد");
    case PingOrbState::off:
    case PingOrbState::on: break;
    }
    // When idle, the hint asks for an exit server only if none is chosen and the catalogue lists
    // servers.
    if (!exitChosen() && serversListed())
        return QStringLiteral("اول سرور مقصد را انتخاب کن");
    return QStringLiteral("یک ضربه — بقیهاش با ما");
}

QString HomeScreenModel::statusTone() const
{
    switch (PingOrbState(m_orbState)) {
    case PingOrbState::connecting: return QStringLiteral("accent");
    case PingOrbState::disconnecting: return QStringLiteral("muted");
    case PingOrbState::off:
    case PingOrbState::on: break;
    }
    return QStringLiteral("normal");
}

bool HomeScreenModel::orbTappable() const
{
    // Off needs a chosen exit before a tap is allowed, and a tap while connecting cancels, as the
    // hints say. On and disconnecting are not tappable.
    switch (PingOrbState(m_orbState)) {
    case PingOrbState::off: return exitChosen();
    case PingOrbState::connecting: return true;
    case PingOrbState::on:
    case PingOrbState::disconnecting: break;
    }
    return false;
}

QString HomeScreenModel::minutesText(qint64 minutes, bool serverFollows)
{
    // Anything below one minute reads as "just now"; 12 gives 12 in Persian digits followed by the
    // minutes word.
    QString text = minutes < 1 ? QStringLiteral("همین الان")
                               : toPersianDigits(QString::number(minutes)) + QStringLiteral(" دقیقه");
    if (serverFollows)
        text += QStringLiteral(" · ");
    return text;
}

QString HomeScreenModel::timerText() const
{
    // A start time of zero or less means not connected, which gives an empty line.
    if (m_connectedSince <= 0)
        return {};
    // Minutes are rounded down: 150000 ms since the start gives 2. The floor of 0 keeps a now
    // earlier than the start from showing negative minutes.
    const qint64 minutes = std::max<qint64>(0, (m_now - m_connectedSince) / 60000);
    return minutesText(minutes, !timerExit().isEmpty());
}

QString HomeScreenModel::timerExit() const
{
    return serverName(m_exitId);
}

QString HomeScreenModel::timerRelay() const
{
    // The relay name is shown only alongside a known exit name.
    return timerExit().isEmpty() ? QString() : serverName(m_viaId);
}

QString HomeScreenModel::placeholderHint() const
{
    return m_compact ? QStringLiteral("از «بازیها» پایین صفحه") : QStringLiteral("از «بازیها» در نوار کنار صفحه");
}

QVariantMap HomeScreenModel::sharingRow(bool active, bool hotspot, const std::optional<QString>& consoleLabel)
{
    // The console and its link are named only while sharing runs and a console is detected;
    // otherwise the generic title is used.
    const QString title = active && consoleLabel
        ? *consoleLabel + QStringLiteral(" از ") + (hotspot ? QStringLiteral("هاتاسپات") : QStringLiteral("کابل"))
              + QStringLiteral(" وصل است")
        : QStringLiteral("اشتراک با کنسول");
    const QString subtitle = active ? QStringLiteral("همان مسیر و همان پینگ") : QStringLiteral("خاموش");
    return {{QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("active"), active},
            {QStringLiteral("pill"), QStringLiteral("روشن")},
            {QStringLiteral("label"), title + QStringLiteral("، ") + subtitle}};
}

QVariantMap HomeScreenModel::sharing() const
{
    const std::optional<SharingState> current =
        m_sharingValues ? m_sharingValues->currentSharing() : std::optional<SharingState>();
    const std::optional<DetectedConsole> console =
        m_consoleDetector ? m_consoleDetector->value() : std::optional<DetectedConsole>();
    // No sharing state means inactive, and hotspot is read only when a state exists.
    return sharingRow(current.has_value(), current && current->hotspot,
                      console ? std::optional<QString>(console->label()) : std::nullopt);
}

qreal HomeScreenModel::compactOrbSize(qreal windowWidth) const
{
    // Example: a width of 400 gives 248; 200 gives 124, raised to 180; 500 gives 310, lowered to
    // 260.
    return std::clamp(windowWidth * 0.62, 180.0, 260.0);
}

qreal HomeScreenModel::wideOrbSize(qreal availableHeight, bool connected) const
{
    // Connected leaves 170 of height for the texts and caps the size at 260; otherwise it leaves
    // 190 and caps at 270. A height of 400 gives 230 connected and 210 not.
    return connected ? std::clamp(availableHeight - 170, 180.0, 260.0)
                     : std::clamp(availableHeight - 190, 180.0, 270.0);
}

}

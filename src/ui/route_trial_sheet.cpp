/*
 * Backs the route trial dialog in QML. It feeds server lists to a RouteTrial and mirrors its state
 * as texts, flags and progress. It rebuilds the RouteRowModel on every trial change and every
 * setter change. The selection falls back from the user's pick to the current exit and via route,
 * then to the first route. choose closes the trial before announcing the picked exit and via ids.
 */
#include "ui/route_trial_sheet.h"

#include "app/app_root.h"
#include "connection/controller_route_tester.h"
#include "latency/route_trial.h"
#include "app/persian_format.h"
#include "ui/route_row_model.h"
#include "ui/server_look.h"

namespace velmora {

namespace {

// With no root or no connection the trial gets a null tester, which leaves trialEnabled false.
std::shared_ptr<RouteTester> rootTester()
{
    AppRoot* root = AppRoot::instance();
    if (!root || !root->connection())
        return nullptr;
    return std::make_shared<ControllerRouteTester>(root->connection());
}

const QColor kGreen(0x38, 0xF5, 0xB0);
const QColor kAmber(0xFF, 0xC5, 0x3D);
const QColor kRed(0xFF, 0x5C, 0x7A);
const QColor kGrey(0x81, 0x81, 0x8C);

// Latency bands: 50 ms is green, 100 ms is amber and 150 ms or more is red.
QColor resultColor(int ms)
{
    if (ms < 80)
        return kGreen;
    if (ms < 150)
        return kAmber;
    return kRed;
}

QString viaText(const std::optional<ServerNode>& via)
{
    if (!via)
        return QStringLiteral("مستقیم");
    return QStringLiteral("از راه ") + server_look::shortName(*via);
}

}

// Delegates with a two-second hold linger and then copies the root's current route and game, so
// the first refresh marks the route already in use.
RouteTrialSheet::RouteTrialSheet(QObject* parent) : RouteTrialSheet(rootTester(), nullptr, std::chrono::seconds(2), parent)
{
    if (AppRoot* root = AppRoot::instance()) {
        m_exitId = root->exitNode();
        m_viaId = root->viaNode();
        if (const auto game = root->selectedGame()) {
            m_gameId = game->id;
            m_gameName = game->name;
        }
    }
    refresh();
}

RouteTrialSheet::RouteTrialSheet(std::shared_ptr<RouteTester> tester, WindowActivity* activity,
                                 std::chrono::milliseconds holdLinger, QObject* parent)
    : QObject(parent)
    , m_trial(new RouteTrial(std::move(tester), activity, holdLinger, this))
    , m_rows(new RouteRowModel(this))
{
    // Every trial change reaches the rows and the view properties through refresh.
    connect(m_trial, &RouteTrial::changed, this, &RouteTrialSheet::refresh);
}

RouteTrialSheet::~RouteTrialSheet() = default;

void RouteTrialSheet::setServers(const QVariantList& views)
{
    // Skipped when the list is equal, so QML rebinding the same servers does not reset the trial's
    // routes.
    if (views == m_views)
        return;
    m_views = views;
    m_trial->setRoutes(trialRoutes(server_look::nodesFromViews(views)));
    refresh();
    Q_EMIT serversChanged();
}

void RouteTrialSheet::setServerNodes(const QList<ServerNode>& servers)
{
    // Clearing the views lets a later setServers call with the previous list take effect instead
    // of being skipped as equal.
    m_views.clear();
    m_trial->setRoutes(trialRoutes(servers));
    refresh();
    Q_EMIT serversChanged();
}

void RouteTrialSheet::setExitId(const QString& id)
{
    if (id == m_exitId)
        return;
    m_exitId = id;
    refresh();
}

void RouteTrialSheet::setViaId(const QString& id)
{
    if (id == m_viaId)
        return;
    m_viaId = id;
    refresh();
}

void RouteTrialSheet::setGameId(const QString& id)
{
    if (id == m_gameId)
        return;
    m_gameId = id;
    refresh();
}

void RouteTrialSheet::setGameName(const QString& name)
{
    if (name == m_gameName)
        return;
    m_gameName = name;
    refresh();
}

QString RouteTrialSheet::subtitle() const
{
    if (m_gameName.isEmpty())
        return QStringLiteral("هر راه واقعاً وصل میشود تا معلوم شود باز است یا نه");
    return QStringLiteral("برای ") + m_gameName + QStringLiteral(" — همهی راهها بررسی میشوند");
}

bool RouteTrialSheet::running() const
{
    return m_trial->running();
}

bool RouteTrialSheet::stopping() const
{
    return m_trial->stopping();
}

qreal RouteTrialSheet::progress() const
{
    // Done over total, e.g. 3 of 12 gives 0.25; no routes gives 0 rather than a division by zero.
    return m_trial->total() > 0 ? qreal(m_trial->done()) / m_trial->total() : 0.0;
}

bool RouteTrialSheet::progressIndeterminate() const
{
    return m_trial->stopping() || m_trial->total() == 0;
}

QString RouteTrialSheet::countText() const
{
    if (!infoShown() || m_trial->total() <= 0)
        return {};
    return toPersianDigits(QString::number(m_trial->done()) + QStringLiteral(" از ") + QString::number(m_trial->total()));
}

QString RouteTrialSheet::modeText() const
{
    const std::optional<bool> probe = m_trial->probeMode();
    if (m_trial->running()) {
        // While running with the mode not yet known, no explanation is shown.
        if (!probe)
            return {};
        return *probe ? QStringLiteral("راهها با هم امتحان میشوند، هر کدام تا چند ثانیه. اینترنتت در این مدت دست نمیخورد.")
                      : QStringLiteral("هر راه چند ثانیه واقعاً وصل میشود تا سنجیده شود. در این مدت اینترنتت ممکن است چند بار قطع و وصل شود.");
    }
    if (m_trial->stopping()) {
        // An unknown mode while stopping takes the non-probe wording.
        return probe.value_or(false) ? QStringLiteral("راههایی که وسطشان بودیم دارند تمام میشوند — تا چند ثانیه.")
                                     : QStringLiteral("تونلِ راهی که وسطش بودیم دارد جمع میشود — یکی دو ثانیه.");
    }
    return {};
}

QAbstractListModel* RouteTrialSheet::rows() const
{
    return m_rows;
}

int RouteTrialSheet::routeCount() const
{
    return int(m_rows->rows().size());
}

QString RouteTrialSheet::selectedKey() const
{
    // An explicit pick from select wins over the route currently in use.
    if (m_picked)
        return *m_picked;
    const QList<TrialRoute>& routes = m_trial->routes();
    // An empty via id stands for a direct route, so the key is built without a via.
    const std::optional<QString> via = m_viaId.isEmpty() ? std::nullopt : std::optional<QString>(m_viaId);
    const QString current = routeKey(m_exitId, via);
    for (const TrialRoute& route : routes) {
        if (routeKey(route) == current)
            return current;
    }
    // The current route counts only if the trial knows it; otherwise the first route is selected,
    // or nothing when there are none.
    return routes.isEmpty() ? QString() : routeKey(routes.first());
}

bool RouteTrialSheet::chooseEnabled() const
{
    return !infoShown() && routeOf(selectedKey()).has_value();
}

QString RouteTrialSheet::trialText() const
{
    if (m_trial->stopping())
        return QStringLiteral("در حال توقف…");
    if (m_trial->running())
        return QStringLiteral("توقف");
    return QStringLiteral("تست همهی راهها");
}

QString RouteTrialSheet::trialIcon() const
{
    if (m_trial->stopping())
        return {};
    return m_trial->running() ? QStringLiteral("stop") : QStringLiteral("speed");
}

bool RouteTrialSheet::trialEnabled() const
{
    if (!m_trial->hasTester() || m_gameId.isEmpty() || m_trial->disposed())
        return false;
    return !m_trial->stopping();
}

void RouteTrialSheet::select(const QString& key)
{
    // Unknown or empty keys are ignored, so the pick always names a shown route.
    if (!routeOf(key))
        return;
    m_picked = key;
    refresh();
}

void RouteTrialSheet::choose()
{
    if (!chooseEnabled())
        return;
    // The route is copied before close, whose refresh may change the shown routes.
    const TrialRoute route = *routeOf(selectedKey());
    close();
    // A direct route is announced with an empty via id.
    Q_EMIT chosen(route.exit.id, route.via ? route.via->id : QString());
}

void RouteTrialSheet::toggleTrial()
{
    if (m_trial->running())
        stopTrial();
    else
        startTrial();
}

void RouteTrialSheet::startTrial()
{
    // Refused without a tester or game, after disposal, or while stopping.
    if (trialEnabled())
        m_trial->startTrial(m_gameId);
}

void RouteTrialSheet::stopTrial()
{
    m_trial->stopTrial();
}

void RouteTrialSheet::close()
{
    m_trial->close();
    refresh();
}

std::optional<TrialRoute> RouteTrialSheet::routeOf(const QString& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    // Looks among shown routes, unlike selectedKey, which checks the trial's full route list.
    for (const TrialRoute& route : m_trial->shownRoutes()) {
        if (routeKey(route) == key)
            return route;
    }
    return std::nullopt;
}

void RouteTrialSheet::refresh()
{
    // The shown routes, the best route and the selection are read once, so every row is judged
    // against the same snapshot.
    const QList<TrialRoute> shown = m_trial->shownRoutes();
    const std::optional<QString> best = m_trial->bestRoute();
    const QString selected = selectedKey();
    const RouteFindings& findings = m_trial->findings();
    QList<RouteRow> rows;
    for (const TrialRoute& route : shown) {
        RouteRow row;
        row.key = routeKey(route);
        row.title = server_look::title(route.exit);
        row.subtitle = viaText(route.via) + QStringLiteral(" · ") + server_look::loadText(route.exit.load);
        const RouteState state = findings.state(row.key);
        row.state = enumName(state);
        switch (state) {
        case RouteState::untested:
            row.resultText = QStringLiteral("امتحان نشده");
            row.resultColor = kGrey;
            break;
        case RouteState::testing:
            // The result text stays empty so the row shows its spinner; the colour is kept ready
            // for the result.
            row.resultColor = kGreen;
            break;
        case RouteState::open: {
            // An open route without a result shows as 0 ms and green.
            const int ms = findings.result(row.key).value_or(0);
            row.resultText = toPersianDigits(QString::number(ms)) + QStringLiteral(" میلیثانیه");
            row.resultColor = resultColor(ms);
            break;
        }
        case RouteState::blocked:
            row.resultText = QStringLiteral("بسته");
            row.resultColor = kRed;
            break;
        }
        // Compares against an optional, so no row is best when the trial has none.
        row.best = best == row.key;
        row.selected = selected == row.key;
        row.blocked = state == RouteState::blocked;
        rows.append(row);
    }
    m_rows->setRows(rows);
    // Emitted after every rebuild, even when setRows found no change.
    Q_EMIT viewChanged();
}

}

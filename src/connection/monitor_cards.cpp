/*
 * Turns link checks, live ping readings and pre-connect measurements into the maps and strings
 * that the home page and live monitor bind to. Each public function is independent, takes only
 * what it renders and keeps no state between calls. Figures come from the median, jitter and loss
 * helpers, colors from MonitorPalette thresholds, and digits are converted to Persian last. An
 * empty map tells QML to hide the piece, so a function returns one before touching an absent
 * input.
 */
#include "connection/monitor_cards.h"

#include "latency/link_advice.h"
#include "latency/monitor_palette.h"
#include "latency/outlier_median.h"
#include "latency/ping_quality.h"
#include "latency/ping_summary.h"
#include "app/persian_format.h"
#include "connection/tunnel_gain.h"

#include <QVariantList>

namespace velmora::monitor_cards {

namespace {

// Shared texts for the states a card can be in; kDash stands where no number is known.
const QString kMeasuring = QStringLiteral("در حال سنجش…");
const QString kNoAnswer = QStringLiteral("جواب نداد");
const QString kMilliseconds = QStringLiteral("میلیثانیه");
const QString kDash = QStringLiteral("—");
const QString kSeparator = QStringLiteral(" · ");
// U+200F, the right-to-left mark, is appended after text that may end in Latin letters so that
// what follows stays on the right-to-left side.
const QChar kRightToLeftMark(0x200F);

QString digits(int value)
{
    return toPersianDigits(QString::number(value));
}

QString kindName(const GatewayInfo& gateway)
{
    switch (gateway.kind) {
    case LinkKind::wifi: return QStringLiteral("Wi-Fi");
    case LinkKind::cable: return QStringLiteral("کابل");
    case LinkKind::other: break;
    }
    // A gateway of another kind is named by its adapter, or by a generic word when the adapter has
    // no name.
    return gateway.adapterName.isEmpty() ? QStringLiteral("اتصال") : gateway.adapterName;
}

// Thresholds on whole milliseconds: 79 and below is green, 80 to 149 amber, 150 and up red; for
// example 120 ms gives amber.
QColor preConnectColor(int milliseconds)
{
    if (milliseconds <= 79)
        return MonitorPalette::green();
    if (milliseconds <= 149)
        return MonitorPalette::amber();
    return MonitorPalette::red();
}

// Nothing while the live ping has no reading yet; an empty median of an existing reading is passed
// on as nothing too.
std::optional<int> shownMedian(const LivePing& live)
{
    return live.reading() ? median(*live.reading()) : std::nullopt;
}

}

QVariantMap linkRow(const std::optional<LinkCheck>& check)
{
    if (!check)
        return {};
    QVariantMap row;
    row[QStringLiteral("title")] = QStringLiteral("تا مودم");
    // A missing reading, or one with no median, counts as no answer: the row is dimmed with an
    // empty detail rather than hidden.
    const std::optional<int> middle = check->reading ? median(*check->reading) : std::nullopt;
    if (!middle) {
        row[QStringLiteral("value")] = kNoAnswer;
        row[QStringLiteral("dimmed")] = true;
        row[QStringLiteral("detail")] = QString();
        return row;
    }
    // Jitter and loss fall back to zero when they cannot be worked out, so once a median exists
    // the detail always has two numbers.
    const int spread = jitter(*check->reading).value_or(0);
    const int loss = lossPercent(check->reading).value_or(0);
    // The whole string, unit included, goes through toPersianDigits once; a median of 12 becomes
    // 12 in Persian digits before the unit.
    row[QStringLiteral("value")] = toPersianDigits(QString::number(*middle) + QStringLiteral(" میلیثانیه"));
    row[QStringLiteral("dimmed")] = false;
    row[QStringLiteral("detail")] = toPersianDigits(QStringLiteral("جیتر ") + QString::number(spread)
                                                    + QStringLiteral(" · پکت لاس ") + QString::number(loss)
                                                    + QStringLiteral("٪"));
    return row;
}

QString linkStatusLine(const std::optional<LinkCheck>& check, bool busy, bool checkCompleted)
{
    // Until a check has both arrived and completed, the line reflects only whether work is
    // running.
    if (!check || !checkCompleted)
        return busy ? kMeasuring : kDash;
    // A completed check with no gateway gets the not-connected line, whatever its reading holds.
    if (!check->gateway)
        return QStringLiteral("به اینترنت وصل نیستی");
    // The mark keeps the Latin kind name from pulling the separator to its side.
    return kindName(*check->gateway) + kRightToLeftMark + QStringLiteral(" · بدون Velmora");
}

// Only the silent verdict is dimmed and light grey; offline and unstable share red but differ in
// text.
QVariantMap verdictChip(LinkVerdict verdict)
{
    QString text;
    QColor color;
    bool dimmed = false;
    switch (verdict) {
    case LinkVerdict::stable:
        text = QStringLiteral("پایدار");
        color = MonitorPalette::green();
        break;
    case LinkVerdict::shaky:
        text = QStringLiteral("کمی ناپایدار");
        color = MonitorPalette::amber();
        break;
    case LinkVerdict::unstable:
        text = QStringLiteral("ناپایدار");
        color = MonitorPalette::red();
        break;
    case LinkVerdict::silent:
        text = QStringLiteral("نامعلوم");
        color = MonitorPalette::lightGrey();
        dimmed = true;
        break;
    case LinkVerdict::offline:
        text = QStringLiteral("قطع");
        color = MonitorPalette::red();
        break;
    }
    return {{QStringLiteral("text"), text}, {QStringLiteral("color"), color}, {QStringLiteral("dimmed"), dimmed}};
}

QVariantMap verdictChip(const std::optional<LinkCheck>& check)
{
    return check ? verdictChip(linkVerdict(*check)) : QVariantMap();
}

QVariantMap advice(const std::optional<LinkCheck>& check)
{
    if (!check)
        return {};
    // linkAdvice may find nothing to say about a check, which also hides the line.
    const std::optional<LinkAdvice> line = linkAdvice(*check);
    if (!line)
        return {};
    // Only the tip kind gets the lightbulb icon; any other kind falls back to info.
    const QString icon = line->icon == LinkAdvice::Icon::tip ? QStringLiteral("lightbulb") : QStringLiteral("info");
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("color"), line->color}, {QStringLiteral("text"), line->text}};
}

QVariantMap preConnectCard(const QString& gameName, bool hasTargets, bool hasResult,
                           const std::optional<TargetMeasurement>& measurement)
{
    // A game without ping targets gets no card at all, whatever the measurement holds.
    if (!hasTargets)
        return {};
    QVariantMap card;
    card[QStringLiteral("title")] = QStringLiteral("تا سرورِ ") + gameName + kRightToLeftMark;
    const std::optional<int> value = measurement ? measurement->representative() : std::nullopt;
    // hasResult separates a finished measurement with no figure (shown as no answer) from one
    // still running (shown as measuring); both are dimmed.
    if (!hasResult || !value) {
        card[QStringLiteral("value")] = hasResult ? kNoAnswer : kMeasuring;
        card[QStringLiteral("valueColor")] = MonitorPalette::nearWhite();
        card[QStringLiteral("dimmed")] = true;
        card[QStringLiteral("detail")] = QString();
        return card;
    }
    card[QStringLiteral("value")] = digits(*value) + QStringLiteral(" میلیثانیه");
    // The color follows preConnectColor, so 85 ms shows amber.
    card[QStringLiteral("valueColor")] = preConnectColor(*value);
    card[QStringLiteral("dimmed")] = false;
    QStringList detail;
    // The detail joins the target's place, when non-empty, and an outlier figure, when
    // outlierMedian finds one; with neither it is an empty string.
    if (measurement->target.place && !measurement->target.place->isEmpty())
        detail << *measurement->target.place;
    if (const auto outlier = outlierMedian(*measurement))
        detail << QStringLiteral("گاهی ") + QString::number(*outlier);
    card[QStringLiteral("detail")] = toPersianDigits(detail.join(kSeparator));
    return card;
}

QVariantMap latencyCard(const LivePing& live)
{
    const std::optional<int> value = shownMedian(live);
    QVariantMap card;
    // The sub line tells three states apart: a value, history without a current median (no answer
    // through the tunnel), and no history yet (still measuring).
    card[QStringLiteral("title")] = live.fromGame() ? QStringLiteral("تا سرور بازی") : QStringLiteral("تأخیر شبکه");
    card[QStringLiteral("hasValue")] = value.has_value();
    card[QStringLiteral("value")] = value ? digits(*value) : kDash;
    card[QStringLiteral("unit")] = kMilliseconds;
    card[QStringLiteral("valueColor")] = value ? pingQualityColor(pingQuality(value)) : MonitorPalette::grey();
    if (value) {
        card[QStringLiteral("sub")] = QStringLiteral("زنده، از تونل");
        card[QStringLiteral("subColor")] = MonitorPalette::grey();
    } else if (!live.history().isEmpty()) {
        card[QStringLiteral("sub")] = QStringLiteral("جوابی از تونل نیامد");
        card[QStringLiteral("subColor")] = MonitorPalette::amber();
    } else {
        card[QStringLiteral("sub")] = QStringLiteral("در حال اندازهگیری…");
        card[QStringLiteral("subColor")] = MonitorPalette::grey();
    }
    return card;
}

QVariantMap jitterCard(const LivePing& live)
{
    const std::optional<int> value = live.reading() ? jitter(*live.reading()) : std::nullopt;
    QVariantMap card;
    card[QStringLiteral("title")] = QStringLiteral("جیتر");
    card[QStringLiteral("hasValue")] = value.has_value();
    card[QStringLiteral("value")] = value ? digits(*value) : kDash;
    card[QStringLiteral("unit")] = kMilliseconds;
    QColor color = MonitorPalette::nearWhite();
    QString sub = kDash;
    QColor subColor = MonitorPalette::grey();
    // Jitter of 30 ms or more is red, 10 to 29 amber, below 10 stays near-white with a grey label;
    // 12 ms gives amber. Without a value the sub stays a dash.
    if (value && *value >= 30) {
        color = subColor = MonitorPalette::red();
        sub = QStringLiteral("ناپایدار");
    } else if (value && *value >= 10) {
        color = subColor = MonitorPalette::amber();
        sub = QStringLiteral("کمی ناپایدار");
    } else if (value) {
        sub = QStringLiteral("پایدار");
    }
    card[QStringLiteral("valueColor")] = color;
    card[QStringLiteral("sub")] = sub;
    card[QStringLiteral("subColor")] = subColor;
    return card;
}

QVariantMap qualityCard(const LivePing& live)
{
    // Uses the same median as the latency card, so the two agree; an absent median goes to
    // pingQuality as is.
    const PingQuality quality = pingQuality(shownMedian(live));
    const QColor color = pingQualityColor(quality);
    const int level = pingQualityLevel(quality);
    // Four bars of rising height; the first level bars take the quality color and the rest a faint
    // white, so level 2 colors the 7 and 10 bars.
    static const QList<int> kBarHeights{7, 10, 13, 16};
    QVariantList bars;
    QVariantList barColors;
    for (qsizetype i = 0; i < kBarHeights.size(); ++i) {
        bars << kBarHeights[i];
        barColors << (i < level ? color : QColor::fromRgbF(1, 1, 1, 0.14f));
    }
    return {
        {QStringLiteral("title"), QStringLiteral("کیفیت")},
        {QStringLiteral("label"), pingQualityLabel(quality)},
        {QStringLiteral("color"), color},
        {QStringLiteral("level"), level},
        {QStringLiteral("bars"), bars},
        {QStringLiteral("barColors"), barColors},
    };
}

QVariantMap gainCard(bool hasTarget, std::optional<int> directMs, std::optional<int> tunnelMs)
{
    if (!hasTarget)
        return {};
    // TunnelGain works out text, color and kind from the two figures, either of which may be
    // unknown.
    const TunnelGain gain = TunnelGain::of(directMs, tunnelMs);
    // What a screen reader says for the whole card; an unknown figure is named, not a dash.
    const auto figure = [](std::optional<int> ms) {
        return ms ? digits(*ms) + QLatin1Char(' ') + kMilliseconds : QStringLiteral("نامشخص");
    };
    QString spoken = QStringLiteral("سودِ تونل تا سرور بازی، مسیر مستقیم ") + figure(directMs)
        + QStringLiteral("، از تونل ") + figure(tunnelMs);
    // The spoken text always names both figures and adds the gain text only when TunnelGain gave
    // one.
    if (!gain.text.isEmpty())
        spoken += QStringLiteral("، ") + gain.text;
    return {
        {QStringLiteral("spoken"), spoken},
        {QStringLiteral("title"), QStringLiteral("سودِ تونل تا سرور بازی")},
        {QStringLiteral("directLabel"), QStringLiteral("مسیر مستقیم")},
        {QStringLiteral("direct"), directMs ? digits(*directMs) : kDash},
        {QStringLiteral("tunnelLabel"), QStringLiteral("از تونل")},
        {QStringLiteral("tunnel"), tunnelMs ? digits(*tunnelMs) : kDash},
        {QStringLiteral("unit"), kMilliseconds},
        {QStringLiteral("text"), gain.text},
        {QStringLiteral("color"), gain.color},
        {QStringLiteral("won"), gain.kind == TunnelGain::Kind::faster},
    };
}

}

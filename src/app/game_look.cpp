/*
 * Turns a game record into values for QML. It parses a colour from the hex text and derives a
 * lighter initial colour, the initial's size, a quality label with its colour and the cover
 * address. viewOf gathers all of these into one map for each game.
 */
#include "app/game_look.h"

#include <QRegularExpression>

namespace velmora::game_look {

namespace {
const QColor kNeutral = QColor::fromRgbF(0.5490f, 0.5882f, 0.7059f);
}

QColor gameColor(const QString& colorHex)
{
    // Only hexadecimal digits: QString's own parser would also take "0x", a sign or blanks.
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,16}$"));
    // Example: "ff8800" gives opaque 0xFF8800. Sixteen digits still fit in 64 bits, so
    // "112233445566" passes and keeps only 0x445566.
    if (!digits.match(colorHex).hasMatch())
        return kNeutral;
    bool ok = false;
    const qulonglong value = colorHex.toULongLong(&ok, 16);
    if (!ok)
        return kNeutral;
    return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFFu)));
}

QColor initialColor(const QColor& gameColor)
{
    // Each channel moves 45% of its distance toward 1.0, so a red of 0.2 becomes 0.2 + 0.8 × 0.45
    // = 0.56.
    const auto toWhite = [](float c) { return c + (1.0f - c) * 0.45f; };
    return QColor::fromRgbF(toWhite(gameColor.redF()), toWhite(gameColor.greenF()), toWhite(gameColor.blueF()));
}

qreal initialScale(const QString& initial)
{
    // Initials shorter than four characters are drawn at 0.4 of the side; four or more at 0.31.
    return initial.size() < 4 ? 0.4 : 0.31;
}

std::optional<QualityMark> qualityMark(std::optional<GameQuality> quality)
{
    if (!quality)
        return std::nullopt;
    switch (*quality) {
    case GameQuality::great:
        return QualityMark{QStringLiteral("خیلی خوب"), QColor::fromRgbF(0.2196f, 0.9608f, 0.6902f)};
    case GameQuality::fair:
        return QualityMark{QStringLiteral("متوسط"), QColor::fromRgbF(1.0f, 0.7725f, 0.2392f)};
    case GameQuality::poor:
        return QualityMark{QStringLiteral("ضعیف"), QColor::fromRgbF(1.0f, 0.3608f, 0.4784f)};
    }
    // Reached only for a value outside the three listed cases.
    return std::nullopt;
}

QString coverUrl(const QString& baseUrl, const std::optional<QString>& coverPath)
{
    if (!coverPath || coverPath->isEmpty())
        return {};
    QString base = baseUrl;
    // Every trailing slash is trimmed, so "base//" with cover "a.png" gives "base/media/a.png".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/media/") + *coverPath;
}

QVariantMap viewOf(const Game& game, const QString& baseUrl)
{
    const QColor color = gameColor(game.colorHex);
    const auto mark = qualityMark(game.quality);
    // Without a quality mark, hasQuality is false, the label is empty and the quality colour is
    // transparent.
    return {
        {QStringLiteral("id"), game.id},
        {QStringLiteral("name"), game.name},
        {QStringLiteral("initial"), game.initial},
        {QStringLiteral("color"), color},
        {QStringLiteral("initialColor"), initialColor(color)},
        {QStringLiteral("initialScale"), initialScale(game.initial)},
        {QStringLiteral("coverUrl"), coverUrl(baseUrl, game.coverPath)},
        {QStringLiteral("hasQuality"), mark.has_value()},
        {QStringLiteral("qualityLabel"), mark ? mark->label : QString()},
        {QStringLiteral("qualityColor"), mark ? mark->color : QColor(Qt::transparent)},
    };
}

}

/*
 * Checks support input before it is sent. Subject and body lengths are counted after trimming, and
 * an image is checked for its type and size. Each check returns a Persian message for the user, or
 * nothing when the input may go.
 */
#include "api/support_checks.h"

namespace velmora {

QMap<QString, QString> validateNewTicket(const NewTicket& ticket)
{
    QMap<QString, QString> errors;
    // Length counts UTF-16 units after trimming, so "  ab " is 2 and too short. Lengths from 3 to
    // 120 pass.
    const qsizetype subject = ticket.subject.trimmed().size();
    if (subject < 3)
        errors.insert(QStringLiteral("subject"), QStringLiteral("موضوع را کوتاه ولی روشن بنویس"));
    else if (subject > 120)
        errors.insert(QStringLiteral("subject"), QStringLiteral("موضوع طولانی است"));
    // Body problems join the same map under "body", so the subject and the body can both be
    // reported at once.
    errors.insert(validateBody(ticket.body));
    return errors;
}

QMap<QString, QString> validateBody(const QString& body)
{
    QMap<QString, QString> errors;
    // "a" fails (1 unit), "ok" passes (2). Anything from 2 to 4000 units passes.
    const qsizetype length = body.trimmed().size();
    if (length < 2)
        errors.insert(QStringLiteral("body"), QStringLiteral("پیام خالی است"));
    else if (length > 4000)
        errors.insert(QStringLiteral("body"), QStringLiteral("پیام از 4000 نویسه بیشتر شده"));
    return errors;
}

QString imageContentType(const QString& fileName)
{
    // Lower-cased first, so "SHOT.PNG" gets image/png. Any other ending, ".gif" included, falls
    // back to image/jpeg.
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

std::optional<QString> validateImage(qint64 sizeBytes, const QString& contentType)
{
    // The type is checked first, so a file of the wrong type gets only the type message, whatever
    // its size.
    if (contentType != QLatin1String("image/png") && contentType != QLatin1String("image/jpeg")
        && contentType != QLatin1String("image/webp"))
        return QStringLiteral("فقط PNG، JPEG یا WebP میشود فرستاد.");
    // Exactly 2097152 bytes passes; one byte more is refused.
    if (sizeBytes > kMaxImageBytes)
        return QStringLiteral("حجم تصویر بیشتر از 2 مگابایت است. کوچکش کن و دوباره بفرست.");
    if (sizeBytes == 0)
        return QStringLiteral("این فایل خالی است.");
    return std::nullopt;
}

}

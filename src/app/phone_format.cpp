/*
 * Reduces typed phone numbers to at most ten Latin digits and formats them in 3-3-4 groups for the
 * input field and for display. Validation and the field text both pass through normalizePhone, so
 * they agree on what was typed.
 */
#include "app/phone_format.h"

#include "app/persian_format.h"

namespace velmora {

QString latinDigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0x06F0 && u <= 0x06F9) // Persian
            digits.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
            digits.append(QChar(u'0' + (u - 0x0660)));
    }
    return digits;
}

QString normalizePhone(const QString& text)
{
    QString digits = latinDigitsOnly(text);
    qsizetype zeros = 0;
    // For example, "۰۹۱۲۳۴۵۶۷۸۹" reads as "09123456789" and loses its leading zero, leaving
    // "9123456789".
    while (zeros < digits.size() && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    return digits.left(10);
}

bool isValidPhone(const QString& text)
{
    const QString digits = normalizePhone(text);
    // Checked after normalisation, so a typed leading 0 is still accepted.
    return digits.size() == 10 && digits.at(0) == u'9';
}

namespace {
QString grouped(const QString& digits)
{
    // Partial input groups too: "91234" gives "912 34".
    QString out = digits.left(3);
    if (digits.size() > 3)
        out += QLatin1Char(' ') + digits.mid(3, 3);
    if (digits.size() > 6)
        out += QLatin1Char(' ') + digits.mid(6);
    return out;
}
}

QString phoneFieldText(const QString& edited)
{
    return toPersianDigits(grouped(normalizePhone(edited)));
}

QString displayPhone(const QString& digits)
{
    // U+2066 and U+2069 open and close the left-to-right isolate.
    return QChar(0x2066) + QStringLiteral("+۹۸ ") + toPersianDigits(grouped(digits)) + QChar(0x2069);
}

}

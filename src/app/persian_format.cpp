/*
 * Turns digits Persian, decides whether a text gets the Persian display rule, and converts
 * Gregorian dates to Solar Hijri. persianDisplay checks for Persian letters first, then rewrites
 * digits word by word, then adds a right-to-left mark when the text does not already read right to
 * left. toPersianDate converts the local calendar date of a moment and joins day, month name and
 * year.
 */
#include "app/persian_format.h"

#include "app/phone_format.h"

#include <array>

namespace velmora {

QString toPersianDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            c = QChar(0x06F0 + (u - '0'));
    }
    return out;
}

bool hasPersianLetters(const QString& text)
{
    for (const QChar c : text) {
        // Digits are not letters, so a text of Persian digits alone returns false.
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    }
    return false;
}

namespace {
// A word is a run of characters between spaces; one that holds a Latin letter is a name
// ("w4-lan", "PS5") and keeps its own digits.
bool isLatinLetter(QChar c)
{
    return c.isLetter() && c.script() == QChar::Script_Latin;
}

QString digitsOutsideLatinWords(const QString& text)
{
    QString out = text;
    qsizetype start = 0;
    // Each pass takes one space-delimited word. Consecutive spaces give empty words, which change
    // nothing. For example, "PS5 5" keeps "PS5" and turns the lone "5" Persian.
    while (start < out.size()) {
        qsizetype end = start;
        while (end < out.size() && !out.at(end).isSpace())
            ++end;
        bool latin = false;
        for (qsizetype i = start; i < end && !latin; ++i)
            latin = isLatinLetter(out.at(i));
        if (!latin)
            out.replace(start, end - start, toPersianDigits(out.mid(start, end - start)));
        start = end + 1;
    }
    return out;
}
}

QString persianDisplay(const QString& text)
{
    if (!hasPersianLetters(text))
        return text;
    QString shown = digitsOutsideLatinWords(text);
    // isRightToLeft goes by the first strong character, so text that opens with a Latin name gets
    // the mark.
    if (!shown.isRightToLeft())
        shown.prepend(QChar(0x200F)); // right-to-left mark
    return shown;
}

SolarHijriDate toSolarHijri(int gy, int gm, int gd)
{
    // Days before each month in a non-leap year.
    static constexpr std::array<int, 12> daysBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // From March on, this year's leap day is already past, so leap years are counted through gy +
    // 1.
    const long gy2 = gm > 2 ? gy + 1 : gy;
    long days = 355666 + 365L * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd
                + daysBefore[static_cast<size_t>(gm - 1)];
    long jy = -1595 + 33 * (days / 12053);
    days %= 12053;
    jy += 4 * (days / 1461);
    days %= 1461;
    if (days > 365) {
        jy += (days - 1) / 365;
        days = (days - 1) % 365;
    }
    int month, day;
    // The first six months have 31 days each. An offset of 200 gives month 7 + 14 / 30 = 7 and day
    // 1 + 14 = 15.
    if (days < 186) {
        month = 1 + static_cast<int>(days / 31);
        day = 1 + static_cast<int>(days % 31);
    } else {
        month = 7 + static_cast<int>((days - 186) / 30);
        day = 1 + static_cast<int>((days - 186) % 30);
    }
    return {static_cast<int>(jy), month, day};
}

QString toPersianDate(const QDateTime& moment)
{
    static const std::array<QString, 12> months{
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تیر"), QStringLiteral("مرداد"), QStringLiteral("شهریور"),
        QStringLiteral("مهر"), QStringLiteral("آبان"), QStringLiteral("آذر"),
        QStringLiteral("دی"), QStringLiteral("بهمن"), QStringLiteral("اسفند")};
    const QDate local = moment.toLocalTime().date();
    const SolarHijriDate d = toSolarHijri(local.year(), local.month(), local.day());
    // Day, month name, year, with the month index taken one-based from the conversion.
    return toPersianDigits(QString::number(d.day)) + QLatin1Char(' ') + months[static_cast<size_t>(d.month - 1)]
           + QLatin1Char(' ') + toPersianDigits(QString::number(d.year));
}

QString PersianFormat::phone(const QString& digits) const
{
    return displayPhone(digits);
}

}

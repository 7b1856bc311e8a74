#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// Every ASCII digit replaced by the Persian digit of the same value.
QString toPersianDigits(const QString& text);

// Whether the text holds a letter of the Persian (Arabic) script.
bool hasPersianLetters(const QString& text);

// The one display rule for Persian text: inside a text that holds Persian letters, ASCII
// digits become Persian digits, except inside a word that holds Latin letters (an adapter's
// name such as "w4-lan"), and a text whose first strong letter is left to right (a
// game's name, "PNG") gets a right-to-left mark in front, so the paragraph still runs right to
// left with its full stop at the end. The words themselves are not touched; a text without
// Persian letters is returned as it is.
QString persianDisplay(const QString& text);

struct SolarHijriDate { int year; int month; int day; };
SolarHijriDate toSolarHijri(int gy, int gm, int gd);

// The local date of a moment as day, Persian month name and Solar Hijri year, in Persian digits.
QString toPersianDate(const QDateTime& moment);

class PersianFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString digits(const QString& text) const { return toPersianDigits(text); }
    Q_INVOKABLE QString digits(int value) const { return toPersianDigits(QString::number(value)); }
    Q_INVOKABLE QString date(const QDateTime& moment) const { return toPersianDate(moment); }
    // `persianDisplay`: what every screen shows of a Persian text.
    Q_INVOKABLE QString text(const QString& text) const { return persianDisplay(text); }
    // Ten digits as the login screen shows them: 3-3-4 groups in Persian digits.
    Q_INVOKABLE QString phone(const QString& digits) const;
};

}

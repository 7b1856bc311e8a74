#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// Every ASCII digit replaced by the Persian digit of the same value.
QString toPersianDigits(const QString& text);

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
    // Ten digits as the login screen shows them: 3-3-4 groups in Persian digits.
    Q_INVOKABLE QString phone(const QString& digits) const;
};

}

/*
 * Grades a latency value and maps each grade to the label, colour and bar count that the quality
 * meter shows.
 */
#include "latency/ping_quality.h"

namespace velmora {

PingQuality pingQuality(std::optional<int> milliseconds)
{
    // Zero and negative values are treated like a missing value. For example, 40 ms passes the
    // first test and stops at good, and 150 reaches poor.
    if (!milliseconds || *milliseconds < 1)
        return PingQuality::unknown;
    const int ms = *milliseconds;
    if (ms <= 39)
        return PingQuality::excellent;
    if (ms <= 79)
        return PingQuality::good;
    if (ms <= 149)
        return PingQuality::fair;
    return PingQuality::poor;
}

QString pingQualityLabel(PingQuality quality)
{
    switch (quality) {
    case PingQuality::excellent: return QStringLiteral("عالی");
    case PingQuality::good: return QStringLiteral("خوب");
    case PingQuality::fair: return QStringLiteral("متوسط");
    case PingQuality::poor: return QStringLiteral("ضعیف");
    // Unknown leaves the switch for the fallback after it, which also catches any value outside
    // the enumerators.
    case PingQuality::unknown: break;
    }
    return QStringLiteral("نامعلوم");
}

QColor pingQualityColor(PingQuality quality)
{
    switch (quality) {
    case PingQuality::excellent: return QColor(0x38, 0xF5, 0xB0);
    // Excellent and good share one colour; they differ only in label and level.
    case PingQuality::good: return QColor(0x38, 0xF5, 0xB0);
    case PingQuality::fair: return QColor(0xFF, 0xC5, 0x3D);
    case PingQuality::poor: return QColor(0xFF, 0x5C, 0x7A);
    case PingQuality::unknown: break;
    }
    return QColor(0xAD, 0xAD, 0xB8);
}

int pingQualityLevel(PingQuality quality)
{
    switch (quality) {
    case PingQuality::excellent: return 4;
    case PingQuality::good: return 3;
    case PingQuality::fair: return 2;
    case PingQuality::poor: return 1;
    case PingQuality::unknown: break;
    }
    return 0;
}

}

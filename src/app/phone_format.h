#pragma once
#include <QString>

namespace velmora {

// Phone numbers are Iranian mobiles: +98 is fixed, the user types ten digits starting with 9.

// Persian and Arabic-Indic digits read as Latin; everything else dropped.
QString latinDigitsOnly(const QString& text);
// Digits only, leading zeros removed, at most the first ten kept.
QString normalizePhone(const QString& text);
bool isValidPhone(const QString& text);
// The field's own text: normalised digits grouped 3-3-4, in Persian digits.
QString phoneFieldText(const QString& edited);
// "+۹۸ 912 345 6789" in Persian digits, wrapped in a left-to-right isolate.
QString displayPhone(const QString& digits);

}

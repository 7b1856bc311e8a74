/*
 * Holds whether the game card may be changed, and gives the reason shown when it may not.
 */
#include "ui/game_card_model.h"

namespace velmora {

void GameCardModel::setCanChange(bool value)
{
    if (value == m_canChange)
        return;
    m_canChange = value;
    Q_EMIT canChangeChanged();
}

QString GameCardModel::disabledReason() const
{
    return m_canChange ? QString() : QStringLiteral("برای عوض کردن بازی، اول اتصال را قطع کن");
}

}

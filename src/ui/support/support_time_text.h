#pragma once
#include <QDateTime>
#include <QString>

// How the support chat writes times.
namespace velmora {

// A conversation row's time: "just now", minutes, hours or days ago, or the date after
// thirty days; whole counts in Persian digits.
QString relativeTimeText(const QDateTime& moment, const QDateTime& now);
// A message's local time as hh:mm in Persian digits.
QString messageTimeText(const QDateTime& moment);

}

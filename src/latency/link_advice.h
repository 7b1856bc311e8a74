#pragma once
#include "latency/link_check.h"

#include <QColor>
#include <QString>
#include <optional>

namespace velmora {

// One line of advice about the local link, with the role of its icon.
struct LinkAdvice
{
    enum class Icon { tip, information };

    Icon icon = Icon::tip;
    QColor color;
    QString text;

    bool operator==(const LinkAdvice&) const = default;
};

// None for a stable link; Wi-Fi gets its own words when the link is shaky or unstable.
std::optional<LinkAdvice> linkAdvice(const LinkCheck& check);

}

#pragma once
#include <QString>

namespace velmora {

// An AmneziaWG message-type header value range such as "100-200".
struct HeaderRange
{
    quint32 low = 0;
    quint32 high = 0;

    // Spaces around the numbers and the dash are allowed; anything else raises
    // JsonFormatException "فیلد «key» باید بازهای مثل 100-200 باشد.".
    static HeaderRange parse(const QString& key, const QString& text);
    // low + "-" + high, without spaces, also when both are equal.
    QString text() const;

    bool operator==(const HeaderRange&) const = default;
};

}

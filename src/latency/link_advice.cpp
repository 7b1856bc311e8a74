/*
 * Maps the link verdict to one line of Persian advice with a colour. Only the shaky and unstable
 * cases look at whether the gateway's adapter is Wi-Fi.
 */
#include "latency/link_advice.h"

#include "latency/link_verdict.h"
#include "latency/monitor_palette.h"

namespace velmora {

std::optional<LinkAdvice> linkAdvice(const LinkCheck& check)
{
    // A missing gateway counts as not Wi-Fi.
    const bool wifi = check.gateway && check.gateway->kind == LinkKind::wifi;
    LinkAdvice advice;
    switch (linkVerdict(check)) {
    case LinkVerdict::stable:
        // A stable link gets no advice at all.
        return std::nullopt;
    case LinkVerdict::shaky:
        advice.color = MonitorPalette::amber();
        advice.text = wifi ? QStringLiteral("برای بازی، کابل از وایفای پایدارتر است.")
                           : QStringLiteral("راهت تا مودم کمی ناپایدار است.");
        break;
    case LinkVerdict::unstable:
        advice.color = MonitorPalette::red();
        advice.text = wifi ? QStringLiteral("وایفایات همین حالا دلیلِ لگ است — کابل بزن، یا به مودم نزدیکتر شو.")
                           : QStringLiteral("پیش از رسیدن به اینترنت بسته گم میشود — کابل و مودم را بررسی کن.");
        break;
    case LinkVerdict::silent:
        // Only silent takes the information icon; every other case keeps the default tip.
        advice.icon = LinkAdvice::Icon::information;
        advice.color = MonitorPalette::grey();
        advice.text = QStringLiteral("بعضی مودمها به پینگ جواب نمیدهند؛ این بهتنهایی مشکلی نیست.");
        break;
    case LinkVerdict::offline:
        advice.color = MonitorPalette::red();
        advice.text = QStringLiteral("کابل یا وایفای را بررسی کن.");
        break;
    }
    return advice;
}

}

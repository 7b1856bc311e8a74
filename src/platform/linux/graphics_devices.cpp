/*
 * Decides from inputs gathered elsewhere, not from /dev or the environment itself, whether
 * hardware rendering is reachable.
 */
#include "platform/linux/graphics_devices.h"

namespace velmora::platform {

bool graphicsDevicesPresent(const QStringList& driEntries, bool nvidiaControl, const QString& alwaysSoftware,
                            const QString& galliumDriver)
{
    // Mesa's reading of a yes/no variable: these spell no, anything else set is yes.
    static const QStringList no{QStringLiteral("0"), QStringLiteral("n"), QStringLiteral("no"), QStringLiteral("f"),
                                QStringLiteral("false")};
    // An empty value counts as unset. For example, "1" or "yes" forces software rendering, while
    // "No" or "FALSE" do not, because case is ignored.
    if (!alwaysSoftware.isEmpty() && !no.contains(alwaysSoftware, Qt::CaseInsensitive))
        return false;
    const QString gallium = galliumDriver.toLower();
    if (gallium == QLatin1String("llvmpipe") || gallium == QLatin1String("softpipe") || gallium == QLatin1String("swr"))
        return false;
    // Render nodes such as renderD128 and primary nodes such as card0 count; other names in the
    // folder do not.
    for (const QString& entry : driEntries) {
        if (entry.startsWith(QLatin1String("renderD")) || entry.startsWith(QLatin1String("card")))
            return true;
    }
    return nvidiaControl;
}

}

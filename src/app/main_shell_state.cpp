/*
 * Implements the shell state's setters and its fixed tab list and glow colour. Each setter ignores
 * a value equal to the current one and emits only its own signals. The first tab is chosen once,
 * at construction, from AppRoot's instance.
 */
#include "app/main_shell_state.h"

#include "app/app_root.h"

#include <QVariantMap>

namespace velmora {

MainShellState::MainShellState(QObject* parent)
    : QObject(parent)
    , m_tab(initialTab(AppRoot::instance() && !AppRoot::instance()->selectedGameId().isEmpty()))
{
}

void MainShellState::setCurrentTab(int tab)
{
    // Out-of-range tabs such as -1 or 5 are ignored without a signal.
    if (tab < Home || tab > Settings || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT currentTabChanged();
}

void MainShellState::setWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    // compactChanged fires only when the width crosses 700: going from 1180 to 800 emits
    // widthChanged alone; 800 to 650 emits both.
    const bool wasCompact = compact();
    m_width = width;
    Q_EMIT widthChanged();
    if (wasCompact != compact())
        Q_EMIT compactChanged();
}

void MainShellState::setConnectionOn(bool on)
{
    if (on == m_connectionOn)
        return;
    m_connectionOn = on;
    Q_EMIT connectionOnChanged();
}

QColor MainShellState::glowColor() const
{
    // Has no signal of its own: it shares connectionOnChanged, so it may depend on m_connectionOn
    // alone.
    return m_connectionOn ? QColor::fromRgbF(0.2196f, 0.9608f, 0.6902f) : QColor::fromRgbF(0.5490f, 0.5882f, 0.7059f);
}

QVariantList MainShellState::tabs() const
{
    // Icon names are Material Icons ligatures: outlined when idle, rounded when selected.
    auto tab = [](const char* key, const QString& label, const char* icon, const char* selectedIcon) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("selectedIcon"), QString::fromLatin1(selectedIcon)}};
    };
    // The entries follow the Tab enum's order, Home through Settings.
    return {tab("home", QStringLiteral("خانه"), "home", "home"),
            tab("games", QStringLiteral("بازیها"), "sports_esports", "sports_esports"),
            tab("console", QStringLiteral("کنسول"), "tv", "tv"),
            tab("support", QStringLiteral("پشتیبانی"), "chat_bubble_outline", "chat_bubble"),
            tab("settings", QStringLiteral("تنظیمات"), "settings", "settings")};
}

}

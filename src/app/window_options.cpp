/*
 * Sets up the main window before it is first shown and brings it forward when asked. apply makes
 * the window frameless, clears full screen, maximised and minimised one after another, then sizes
 * and centres it on its screen. showAndFocus clears only the minimised state before showing and
 * activating the window.
 */
#include "app/window_options.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace velmora {

void WindowOptions::apply(QWindow& window)
{
    window.setFlags(window.flags() | Qt::FramelessWindowHint | Qt::Window);
    // Each state is cleared with its own setWindowStates call, in the order given in the header.
    Qt::WindowStates states = window.windowStates();
    states &= ~Qt::WindowFullScreen;
    window.setWindowStates(states);
    states &= ~Qt::WindowMaximized;
    window.setWindowStates(states);
    states &= ~Qt::WindowMinimized;
    window.setWindowStates(states);
    window.resize(width, height);
    // Falls back to the primary screen. With no screen at all, the window keeps its position.
    if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, an available area of 0,0 to 1919,1039 has its centre at (959, 519).
        // Subtracting (590, 370) places the window at (369, 149).
        window.setPosition(area.center() - QPoint(width / 2, height / 2));
    }
    window.setMinimumSize(QSize(minimumWidth, minimumHeight));
    if (auto* quick = qobject_cast<QQuickWindow*>(&window))
        quick->setColor(Qt::transparent);
    window.setTitle(QStringLiteral("Velmora"));
}

void WindowOptions::showAndFocus(QWindow& window)
{
    // Clears only the minimised bit, so a maximised window stays maximised.
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.requestActivate();
}

}

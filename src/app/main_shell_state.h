/*
 * Declares a QML-registered object that holds the shell's tab index, window width and connection
 * flag. compact and glowColor are derived from width and the connection flag on each read, not
 * stored, and are notified through the signals of the values they derive from. Setters notify only
 * on a real change.
 */
#pragma once
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The shell's own state: which tab is shown, which layout the width gives and the glow
// colour. Pages read it; the view animates it.
class MainShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(bool connectionOn READ connectionOn WRITE setConnectionOn NOTIFY connectionOnChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY connectionOnChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    // These values, 0 to 4, bound what setCurrentTab accepts.
    enum Tab { Home = 0, Games, Console, Support, Settings };
    Q_ENUM(Tab)

    static constexpr int compactBelow = 700;
    // Strictly less: a width of exactly 700 is not compact.
    static bool isCompact(qreal width) { return width < compactBelow; }
    // A game already picked opens the shell on Home; otherwise it opens on Games.
    static int initialTab(bool gameSelected) { return gameSelected ? Home : Games; }

    explicit MainShellState(QObject* parent = nullptr);

    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool compact() const { return isCompact(m_width); }
    bool connectionOn() const { return m_connectionOn; }
    void setConnectionOn(bool on);
    QColor glowColor() const;
    QVariantList tabs() const;

Q_SIGNALS:
    void currentTabChanged();
    void widthChanged();
    void compactChanged();
    void connectionOnChanged();

private:
    // Set once in the constructor through initialTab, then only by setCurrentTab.
    int m_tab;
    // The starting width is above 700, so compact starts false until setWidth says otherwise.
    qreal m_width = 1180;
    bool m_connectionOn = false;
};

}

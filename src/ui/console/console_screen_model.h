/*
 * Declares the QML object behind the console tab: many read-only properties for texts, flags and
 * row lists, a few invokable controls, and two inputs, source and shown. Each state-dependent
 * property notifies through the one changed signal, so QML re-reads all of them together, while
 * source and shown have their own signals. The getters read m_state, the model's stored
 * ConsoleScreenState, and never the source directly. The private reread, openSource and
 * closeSource steps work together with the m_opened flag to tie the stored state and the source's
 * open and close calls to the two inputs.
 */
#pragma once
#include "ui/console/console_screen_source.h"
#include "ui/console/console_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The console tab's page: every text, enabling and visibility rule over the state of its
// source, redrawn on each change of that state; the controls call back into the source.
// Opens the source while the page is shown and closes it when the page goes away, which
// stops no sharing.
class ConsoleScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::ConsoleScreenSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool cableMode READ cableMode NOTIFY changed)
    // Each: mode ("cable", "wifi"), label, icon, selected, enabled, tooltip, acts.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool switchEnabled READ switchEnabled NOTIFY changed)
    Q_PROPERTY(QString switchLabel READ switchLabel CONSTANT)
    // Each: label, done.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)

    Q_PROPERTY(bool methodsShown READ methodsShown NOTIFY changed)
    Q_PROPERTY(bool directRowShown READ directRowShown NOTIFY changed)
    Q_PROPERTY(bool methodsEnabled READ editable NOTIFY changed)
    Q_PROPERTY(bool preferDirect READ preferDirect NOTIFY changed)
    Q_PROPERTY(bool preferWinNat READ preferWinNat NOTIFY changed)
    Q_PROPERTY(QString directLabel READ directLabel CONSTANT)
    Q_PROPERTY(QString winNatLabel READ winNatLabel CONSTANT)

    // Empty: hidden.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString hotspotWarning READ hotspotWarning NOTIFY changed)

    Q_PROPERTY(bool adaptersShown READ adaptersShown NOTIFY changed)
    Q_PROPERTY(QString adaptersTitle READ adaptersTitle CONSTANT)
    Q_PROPERTY(bool adaptersReading READ adaptersReading NOTIFY changed)
    Q_PROPERTY(QString readingText READ readingText CONSTANT)
    Q_PROPERTY(QString adaptersEmptyText READ adaptersEmptyText NOTIFY changed)
    // Each: name, description, selected, up.
    Q_PROPERTY(QVariantList adapterRows READ adapterRows NOTIFY changed)
    Q_PROPERTY(bool adaptersEnabled READ editable NOTIFY changed)
    Q_PROPERTY(QString downTag READ downTag CONSTANT)
    Q_PROPERTY(QString refreshText READ refreshText CONSTANT)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)

    // Value rows, each: label, value (as copied), shown (Persian digits), emphasised, loading.
    Q_PROPERTY(bool hotspotShown READ hotspotShown NOTIFY changed)
    Q_PROPERTY(QString hotspotTitle READ hotspotTitle CONSTANT)
    Q_PROPERTY(QVariantList hotspotRows READ hotspotRows NOTIFY changed)
    Q_PROPERTY(QString dhcpOwnerLine READ dhcpOwnerLine NOTIFY changed)
    Q_PROPERTY(bool manualShown READ manualShown NOTIFY changed)
    Q_PROPERTY(QString manualTitle READ manualTitle CONSTANT)
    Q_PROPERTY(QString addressChangedWarning READ addressChangedWarning NOTIFY changed)
    Q_PROPERTY(QString attachWarning READ attachWarning NOTIFY changed)
    Q_PROPERTY(QVariantList manualRows READ manualRows NOTIFY changed)
    Q_PROPERTY(QString nameServerWarning READ nameServerWarning NOTIFY changed)
    Q_PROPERTY(QString playStationLine READ playStationLine CONSTANT)
    Q_PROPERTY(QString xboxLine READ xboxLine NOTIFY changed)
    Q_PROPERTY(QString copyTooltip READ copyTooltip CONSTANT)

public:
    using QObject::QObject;
    ~ConsoleScreenModel() override;

    // Gives null once the source object has been destroyed, because m_source is a QPointer rather
    // than a raw pointer.
    ConsoleScreenSource* source() const { return m_source; }
    void setSource(ConsoleScreenSource* source);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // Hands C++ callers the stored state by reference; the reference is good only while the model
    // lives.
    const ConsoleScreenState& state() const { return m_state; }

    bool running() const;
    bool busy() const { return m_state.busy; }
    // True only for SharingMode::cable; any other mode, such as wifi, gives false.
    bool cableMode() const { return m_state.mode == SharingMode::cable; }
    QVariantList chips() const;
    QString title() const;
    QString statusText() const;
    bool switchEnabled() const;
    // Static, so the text cannot depend on state; this is why its property is CONSTANT and has no
    // notify signal, and the same holds for the other static texts.
    static QString switchLabel();
    QVariantList steps() const;
    bool methodsShown() const;
    bool directRowShown() const;
    // Backs both methodsEnabled and adaptersEnabled, so those two groups of controls are always
    // enabled or disabled together.
    bool editable() const;
    bool preferDirect() const { return m_state.preferDirect; }
    bool preferWinNat() const { return m_state.preferWinNat; }
    static QString directLabel();
    static QString winNatLabel();
    QString notice() const;
    QString error() const;
    QString hotspotWarning() const;
    bool adaptersShown() const;
    static QString adaptersTitle();
    bool adaptersReading() const;
    static QString readingText();
    QString adaptersEmptyText() const;
    QVariantList adapterRows() const;
    static QString downTag();
    static QString refreshText();
    bool refreshEnabled() const;
    bool hotspotShown() const;
    static QString hotspotTitle();
    QVariantList hotspotRows() const;
    QString dhcpOwnerLine() const;
    bool manualShown() const;
    static QString manualTitle();
    QString addressChangedWarning() const;
    QString attachWarning() const;
    QVariantList manualRows() const;
    QString nameServerWarning() const;
    static QString playStationLine();
    QString xboxLine() const;
    static QString copyTooltip();

    // The controls. Each acts only when its rule allows it at this moment.
    Q_INVOKABLE void toggle();
    // Takes the mode as the text used in the chips list, "cable" or "wifi", rather than as a
    // SharingMode.
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void chooseAdapter(const QString& name);
    Q_INVOKABLE void setPreferDirect(bool value);
    Q_INVOKABLE void setPreferWinNat(bool value);
    Q_INVOKABLE void refresh();
    // Puts the value on the clipboard as it is and shows " کپی شد." after the label for 4 s.
    Q_INVOKABLE void copy(const QString& label, const QString& value);

Q_SIGNALS:
    void sourceChanged();
    void shownChanged();
    // One signal for every state-derived property; an emission makes QML fetch each of them again,
    // including the row lists.
    void changed();

private:
    void reread();
    void openSource();
    void closeSource();

    // A guarded pointer, so a destroyed source reads as null here instead of leaving a dangling
    // pointer.
    QPointer<ConsoleScreenSource> m_source;
    // A handle to one connection, which lets that single connection be disconnected without
    // touching any other link to the source.
    QMetaObject::Connection m_sourceConnection;
    // The source of every non-static getter; ConsoleScreenState has a defaulted ==, so two copies
    // can be compared field by field.
    ConsoleScreenState m_state;
    bool m_shown = false;
    // Kept apart from m_shown, because being shown and the source having been opened can differ,
    // for example while no source is set.
    bool m_opened = false;
};

}

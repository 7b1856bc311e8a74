#pragma once
#include "ui/console/console_screen_state.h"

#include <QList>
#include <QString>
#include <optional>

// The console screen's rules over its state: texts, what shows, what can be changed.
namespace velmora::console_screen {

// Sharing runs: cable settings or the hotspot are set.
bool running(const ConsoleScreenState& s);
// Nothing runs and no start or stop is under way: the choices may be changed.
bool idleEditable(const ConsoleScreenState& s);

// The header card.
QString title(const ConsoleScreenState& s);
QString statusText(const ConsoleScreenState& s);
bool mainSwitchEnabled(const ConsoleScreenState& s);
QString switchLabel();

// The two mode chips.
struct Chip
{
    SharingMode mode;
    QString label;
    QString icon;
    bool selected = false;
    bool enabled = false;
    QString tooltip; // empty: none

    bool operator==(const Chip&) const = default;
};
QList<Chip> chips(const ConsoleScreenState& s);
// A chip reacts to a tap only when it is enabled and not selected.
bool chipActs(const ConsoleScreenState& s, SharingMode mode);

// The three step marks.
struct Step
{
    QString label;
    bool done = false;

    bool operator==(const Step&) const = default;
};
QList<Step> steps(const ConsoleScreenState& s);

// The methods card (cable only); the direct row needs a connection object.
bool methodsShown(const ConsoleScreenState& s);
bool directRowShown(const ConsoleScreenState& s);
QString directLabel();
QString winNatLabel();

// The notice (amber), error (red) and hotspot warning (amber) lines; none when hidden.
std::optional<QString> noticeLine(const ConsoleScreenState& s);
std::optional<QString> errorLine(const ConsoleScreenState& s);
std::optional<QString> hotspotWarning(const ConsoleScreenState& s);

// The adapter list (cable only).
bool adaptersShown(const ConsoleScreenState& s);
QString adaptersTitle();
bool adaptersReading(const ConsoleScreenState& s);
QString readingText();
std::optional<QString> adaptersEmptyText(const ConsoleScreenState& s);
QString downTag();
QString refreshText();
bool refreshEnabled(const ConsoleScreenState& s);

// A row with a value the user types on the console: shown in Persian digits, copied as is.
struct ValueRow
{
    QString label;
    QString value; // ASCII digits, as copied
    bool emphasised = false;
    bool loading = false; // a progress ring instead of the value; nothing to copy

    QString shown() const;
    bool operator==(const ValueRow&) const = default;
};
// The message after a copy: the label followed by " کپی شد.".
QString copiedMessage(const QString& label);
QString copyTooltip();
constexpr int kCopiedMessageMs = 4000;

// The hotspot network card (while the hotspot runs).
bool hotspotShown(const ConsoleScreenState& s);
QString hotspotTitle();
QList<ValueRow> hotspotRows(const ConsoleScreenState& s);
std::optional<QString> dhcpOwnerLine(const ConsoleScreenState& s);

// The manual block (while sharing runs).
bool manualShown(const ConsoleScreenState& s);
QString manualTitle();
std::optional<QString> addressChangedWarning(const ConsoleScreenState& s);
std::optional<QString> attachWarning(const ConsoleScreenState& s);
QList<ValueRow> manualRows(const ConsoleScreenState& s);
std::optional<QString> nameServerWarning(const ConsoleScreenState& s);
QString playStationLine();
QString xboxLine(const ConsoleScreenState& s);

}

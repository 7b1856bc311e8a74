/*
 * Bridges a ConsoleScreenSource to QML by keeping a copy of the source's state. The copy is reread
 * whenever the source signals changed, and changed is re-emitted only when the copy differs. Each
 * read-only property passes that copy to a console_screen rule, turning lists into QVariantMaps
 * and missing texts into empty strings. The source is opened only while a source is set and the
 * screen is shown. It is closed when the screen is hidden, the source is replaced or the model is
 * destroyed. User actions reach the source only when the rule behind the matching control allows
 * them.
 */
#include "ui/console/console_screen_model.h"

#include "app/notices.h"
#include "ui/console/console_screen_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

namespace {
QString modeName(SharingMode mode)
{
    // Any mode other than wifi is named cable; chooseMode maps the names back the same way.
    return mode == SharingMode::wifi ? QStringLiteral("wifi") : QStringLiteral("cable");
}

QVariantList rowsOf(const QList<console_screen::ValueRow>& rows)
{
    QVariantList out;
    for (const console_screen::ValueRow& row : rows)
        out.append(QVariantMap{{QStringLiteral("label"), row.label},
                               {QStringLiteral("value"), row.value},
                               {QStringLiteral("shown"), row.shown()},
                               {QStringLiteral("emphasised"), row.emphasised},
                               {QStringLiteral("loading"), row.loading}});
    return out;
}

QString textOf(const std::optional<QString>& text)
{
    // A missing text becomes an empty string, which QML treats as false.
    return text.value_or(QString());
}
}

ConsoleScreenModel::~ConsoleScreenModel()
{
    // Balances an open made while the screen was shown, so the source is not left open after the
    // model is gone.
    closeSource();
}

void ConsoleScreenModel::setSource(ConsoleScreenSource* source)
{
    if (source == m_source)
        return;
    // The old source is closed and its changed connection dropped before switching, so its later
    // changes no longer reach reread.
    closeSource();
    disconnect(m_sourceConnection);
    m_source = source;
    if (m_source)
        m_sourceConnection = connect(m_source, &ConsoleScreenSource::changed, this, &ConsoleScreenModel::reread);
    // A new source set while the screen is visible is opened at once; otherwise opening waits for
    // setShown(true).
    if (m_shown)
        openSource();
    // Rereading at once replaces the old source's state; with a null source the copy resets to a
    // default ConsoleScreenState.
    reread();
    Q_EMIT sourceChanged();
}

void ConsoleScreenModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_shown)
        openSource();
    else
        closeSource();
    Q_EMIT shownChanged();
}

void ConsoleScreenModel::openSource()
{
    // m_opened prevents a second open without a close in between, such as showing again after a
    // source change.
    if (m_source && !m_opened) {
        m_opened = true;
        m_source->open();
    }
}

void ConsoleScreenModel::closeSource()
{
    if (m_source && m_opened)
        m_source->close();
    // The flag is cleared even with no source, so the next source starts out closed.
    m_opened = false;
}

void ConsoleScreenModel::reread()
{
    ConsoleScreenState next = m_source ? m_source->state() : ConsoleScreenState{};
    // Comparing first keeps QML from re-evaluating every binding when the source signals without a
    // real change.
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

bool ConsoleScreenModel::running() const
{
    return console_screen::running(m_state);
}

QVariantList ConsoleScreenModel::chips() const
{
    QVariantList out;
    // acts comes from its own rule over the whole state and is passed alongside enabled.
    for (const console_screen::Chip& chip : console_screen::chips(m_state))
        out.append(QVariantMap{{QStringLiteral("mode"), modeName(chip.mode)},
                               {QStringLiteral("label"), chip.label},
                               {QStringLiteral("icon"), chip.icon},
                               {QStringLiteral("selected"), chip.selected},
                               {QStringLiteral("enabled"), chip.enabled},
                               {QStringLiteral("tooltip"), chip.tooltip},
                               {QStringLiteral("acts"), console_screen::chipActs(m_state, chip.mode)}});
    return out;
}

QString ConsoleScreenModel::title() const
{
    return console_screen::title(m_state);
}

QString ConsoleScreenModel::statusText() const
{
    return console_screen::statusText(m_state);
}

bool ConsoleScreenModel::switchEnabled() const
{
    return console_screen::mainSwitchEnabled(m_state);
}

// Fixed texts such as this one are static and come straight from the rules, with no state.
QString ConsoleScreenModel::switchLabel()
{
    return console_screen::switchLabel();
}

QVariantList ConsoleScreenModel::steps() const
{
    QVariantList out;
    for (const console_screen::Step& step : console_screen::steps(m_state))
        out.append(QVariantMap{{QStringLiteral("label"), step.label}, {QStringLiteral("done"), step.done}});
    return out;
}

bool ConsoleScreenModel::methodsShown() const
{
    return console_screen::methodsShown(m_state);
}

bool ConsoleScreenModel::directRowShown() const
{
    return console_screen::directRowShown(m_state);
}

// The idle-editable rule; choosing an adapter and the direct and WinNAT preferences all require
// it.
bool ConsoleScreenModel::editable() const
{
    return console_screen::idleEditable(m_state);
}

QString ConsoleScreenModel::directLabel()
{
    return console_screen::directLabel();
}

QString ConsoleScreenModel::winNatLabel()
{
    return console_screen::winNatLabel();
}

QString ConsoleScreenModel::notice() const
{
    return textOf(console_screen::noticeLine(m_state));
}

QString ConsoleScreenModel::error() const
{
    return textOf(console_screen::errorLine(m_state));
}

QString ConsoleScreenModel::hotspotWarning() const
{
    return textOf(console_screen::hotspotWarning(m_state));
}

bool ConsoleScreenModel::adaptersShown() const
{
    return console_screen::adaptersShown(m_state);
}

QString ConsoleScreenModel::adaptersTitle()
{
    return console_screen::adaptersTitle();
}

bool ConsoleScreenModel::adaptersReading() const
{
    return console_screen::adaptersReading(m_state);
}

QString ConsoleScreenModel::readingText()
{
    return console_screen::readingText();
}

QString ConsoleScreenModel::adaptersEmptyText() const
{
    return textOf(console_screen::adaptersEmptyText(m_state));
}

QVariantList ConsoleScreenModel::adapterRows() const
{
    QVariantList out;
    // An adapter counts as selected when its name matches selectedAdapter; with no selected
    // adapter, none is marked.
    for (const ShareableAdapter& adapter : m_state.adapters)
        out.append(QVariantMap{{QStringLiteral("name"), adapter.name},
                               {QStringLiteral("description"), adapter.description},
                               {QStringLiteral("selected"), m_state.selectedAdapter && m_state.selectedAdapter->name == adapter.name},
                               {QStringLiteral("up"), adapter.up}});
    return out;
}

QString ConsoleScreenModel::downTag()
{
    return console_screen::downTag();
}

QString ConsoleScreenModel::refreshText()
{
    return console_screen::refreshText();
}

bool ConsoleScreenModel::refreshEnabled() const
{
    return console_screen::refreshEnabled(m_state);
}

bool ConsoleScreenModel::hotspotShown() const
{
    return console_screen::hotspotShown(m_state);
}

QString ConsoleScreenModel::hotspotTitle()
{
    return console_screen::hotspotTitle();
}

QVariantList ConsoleScreenModel::hotspotRows() const
{
    return rowsOf(console_screen::hotspotRows(m_state));
}

QString ConsoleScreenModel::dhcpOwnerLine() const
{
    return textOf(console_screen::dhcpOwnerLine(m_state));
}

bool ConsoleScreenModel::manualShown() const
{
    return console_screen::manualShown(m_state);
}

QString ConsoleScreenModel::manualTitle()
{
    return console_screen::manualTitle();
}

QString ConsoleScreenModel::addressChangedWarning() const
{
    return textOf(console_screen::addressChangedWarning(m_state));
}

QString ConsoleScreenModel::attachWarning() const
{
    return textOf(console_screen::attachWarning(m_state));
}

QVariantList ConsoleScreenModel::manualRows() const
{
    return rowsOf(console_screen::manualRows(m_state));
}

QString ConsoleScreenModel::nameServerWarning() const
{
    return textOf(console_screen::nameServerWarning(m_state));
}

QString ConsoleScreenModel::playStationLine()
{
    return console_screen::playStationLine();
}

QString ConsoleScreenModel::xboxLine() const
{
    return console_screen::xboxLine(m_state);
}

QString ConsoleScreenModel::copyTooltip()
{
    return console_screen::copyTooltip();
}

void ConsoleScreenModel::toggle()
{
    // Each action re-checks the same rule that enables its control, so a call on a disabled
    // control does nothing.
    if (m_source && switchEnabled())
        m_source->toggle();
}

void ConsoleScreenModel::chooseMode(const QString& mode)
{
    // Any string other than wifi selects cable.
    const SharingMode chosen = mode == QLatin1String("wifi") ? SharingMode::wifi : SharingMode::cable;
    if (m_source && console_screen::chipActs(m_state, chosen))
        m_source->selectMode(chosen);
}

void ConsoleScreenModel::chooseAdapter(const QString& name)
{
    // Choosing an adapter needs the adapter list shown and the screen in its idle-editable state.
    if (m_source && adaptersShown() && editable())
        m_source->selectAdapter(name);
}

void ConsoleScreenModel::setPreferDirect(bool value)
{
    if (m_source && directRowShown() && editable())
        m_source->setPreferDirect(value);
}

void ConsoleScreenModel::setPreferWinNat(bool value)
{
    if (m_source && methodsShown() && editable())
        m_source->setPreferWinNat(value);
}

void ConsoleScreenModel::refresh()
{
    if (m_source && refreshEnabled())
        m_source->refresh();
}

void ConsoleScreenModel::copy(const QString& label, const QString& value)
{
    // An empty value is neither copied nor announced.
    if (value.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(value);
    // The notice names the copied field by its label and stays up for kCopiedMessageMs.
    Notices::instance().show(console_screen::copiedMessage(label), console_screen::kCopiedMessageMs);
}

}

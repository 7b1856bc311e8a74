/*
 * Turns a ConsoleScreenState into everything the console screen shows, each rule as a free
 * function of the state alone, so equal states always give equal results. running is the hub: a
 * set settings or hotspot means sharing runs, and idleEditable, statusText, mainSwitchEnabled and
 * manualShown branch on it. Texts that can be hidden come back as std::optional, and empty strings
 * in the state are mapped to none by given. Values the user types on the console travel in
 * ValueRow as ASCII text and become Persian digits only for display.
 */
#include "ui/console/console_screen_rules.h"

#include "app/persian_format.h"

namespace velmora::console_screen {

namespace {
// Formed once from ConsoleSettings::kMtu. It is copied as is in the MTU row and converted to
// Persian digits in the PlayStation and Xbox lines.
const QString kMtu = QString::number(ConsoleSettings::kMtu);

bool cable(const ConsoleScreenState& s)
{
    return s.mode == SharingMode::cable;
}

// The console shown on the screen: the detected one while sharing runs.
std::optional<QString> shownConsoleLabel(const ConsoleScreenState& s)
{
    // A detected console is ignored while sharing is stopped, so title and steps fall back even if
    // detectedConsole still holds a value.
    if (!running(s) || !s.detectedConsole)
        return std::nullopt;
    return s.detectedConsole->label();
}

std::optional<QString> given(const std::optional<QString>& text)
{
    // An empty string counts as no string: a notice of "" gives nullopt, so its line stays hidden.
    return text && !text->isEmpty() ? text : std::nullopt;
}
}

bool running(const ConsoleScreenState& s)
{
    // Either part alone counts, so settings without a hotspot, or a hotspot without settings, both
    // read as running.
    return s.settings.has_value() || s.hotspot.has_value();
}

bool idleEditable(const ConsoleScreenState& s)
{
    return !running(s) && !s.busy;
}

QString title(const ConsoleScreenState& s)
{
    // With no console shown, for example before sharing starts, the title is the switch label.
    return shownConsoleLabel(s).value_or(switchLabel());
}

QString statusText(const ConsoleScreenState& s)
{
    const bool runs = running(s);
    // Busy is checked before everything else. Which of the two busy texts is picked depends only
    // on whether sharing runs.
    if (s.busy)
        return runs ? QStringLiteral("در حال خاموش کردن…") : QStringLiteral("در حال روشن کردن…");
    if (runs) {
        // While running, the text is chosen first by whether a console is shown and then by mode.
        if (shownConsoleLabel(s))
            return (cable(s) ? QStringLiteral("وصل از کابل") : QStringLiteral("وصل از هاتاسپات"))
                + QStringLiteral(" — بازیهای کنسول هم از Velmora میروند");
        return cable(s) ? QStringLiteral("روشن است — منتظرِ کنسول")
                        : QStringLiteral("روشن است — کنسول را به این Wi-Fi وصل کن");
    }
    // When stopped with no connection, one text is used whatever the mode, ahead of the two mode
    // hints.
    if (!s.connected)
        return QStringLiteral("اول از خانه اتصال را روشن کن");
    return cable(s) ? QStringLiteral("کنسول را با کابل به این کامپیوتر وصل کن")
                    : QStringLiteral("هاتاسپات روی خودِ تونل روشن میشود");
}

bool mainSwitchEnabled(const ConsoleScreenState& s)
{
    // The order matters. Busy disables. While running, only a pending DNS start disables, so a
    // stop can still be asked for. While stopped, any operation in flight, no connection, or cable
    // mode without a selected adapter disables. For example, stopped, connected, wifi and zero
    // operations gives enabled; the same in cable mode with no adapter gives disabled.
    if (s.busy)
        return false;
    if (running(s))
        return !s.dnsStarting;
    if (s.operationsInFlight >= 1)
        return false;
    return s.connected && (!cable(s) || s.selectedAdapter.has_value());
}

QString switchLabel()
{
    return QStringLiteral("اشتراک با کنسول");
}

QList<Chip> chips(const ConsoleScreenState& s)
{
    // Both chips share one editable flag, so no mode can be picked while running or busy; the wifi
    // chip also needs hotspot support.
    const bool editable = idleEditable(s);
    Chip wire{SharingMode::cable, QStringLiteral("کابل"), QStringLiteral("settings_ethernet"), cable(s), editable, {}};
    Chip wifi{SharingMode::wifi, QStringLiteral("هاتاسپات"), QStringLiteral("wifi"), !cable(s),
              s.hotspotAvailable && editable, {}};
    // The tooltip is set only when the hotspot is missing; otherwise it stays empty, which means
    // no tooltip.
    if (!s.hotspotAvailable)
        wifi.tooltip = QStringLiteral("این سیستم Hotspot ندارد");
    return {wire, wifi};
}

bool chipActs(const ConsoleScreenState& s, SharingMode mode)
{
    // Rebuilds the chips and applies the same rule the page shows. In cable mode while idle,
    // chipActs(cable) is false because that chip is selected, and chipActs(wifi) follows
    // hotspotAvailable.
    for (const Chip& chip : chips(s))
        if (chip.mode == mode)
            return chip.enabled && !chip.selected;
    // A mode that has no chip never acts.
    return false;
}

QList<Step> steps(const ConsoleScreenState& s)
{
    // The first mark depends on the mode: in cable mode it needs a selected adapter that is up, in
    // hotspot mode a running hotspot. The second mark needs a shown console, which itself needs
    // running. The third also needs the connection, so it can never be done before the second.
    const bool console = shownConsoleLabel(s).has_value();
    Step first = cable(s) ? Step{QStringLiteral("کابل وصل شد"), s.selectedAdapter && s.selectedAdapter->up}
                          : Step{QStringLiteral("هاتاسپات روشن شد"), s.hotspot.has_value()};
    return {first, {QStringLiteral("کنسول نشانی گرفت"), console}, {QStringLiteral("اینترنت از تونل"), console && s.connected}};
}

bool methodsShown(const ConsoleScreenState& s)
{
    return cable(s);
}

bool directRowShown(const ConsoleScreenState& s)
{
    // The direct row needs both cable mode and allocationOffered; in hotspot mode it hides even
    // when allocation is offered.
    return methodsShown(s) && s.allocationOffered;
}

QString directLabel()
{
    return QStringLiteral("اشتراک مستقیم");
}

QString winNatLabel()
{
    return QStringLiteral("روش WinNAT");
}

std::optional<QString> noticeLine(const ConsoleScreenState& s)
{
    // A notice shows only in cable mode; in hotspot mode it is dropped even when it is set.
    return cable(s) ? given(s.notice) : std::nullopt;
}

std::optional<QString> errorLine(const ConsoleScreenState& s)
{
    // Errors show in either mode, unlike notices.
    return given(s.error);
}

std::optional<QString> hotspotWarning(const ConsoleScreenState& s)
{
    // Shown only in hotspot mode, when a hotspot is on elsewhere and this state has none of its
    // own; once s.hotspot is set, the warning disappears.
    if (cable(s) || !s.hotspotOnElsewhere || s.hotspot)
        return std::nullopt;
    return QStringLiteral("Hotspot ویندوز همین حالا روشن است، ولی احتمالاً اینترنتش از Wi-Fi خانگی میرود نه از تونل — "
                          "یعنی ترافیک کنسول با IP خودت بیرون میرود. اشتراک را روشن کن تا خاموش شود و از نو روی تونل "
                          "بالا بیاید.");
}

bool adaptersShown(const ConsoleScreenState& s)
{
    return cable(s);
}

QString adaptersTitle()
{
    return QStringLiteral("کابل به کدام رابط وصل است");
}

bool adaptersReading(const ConsoleScreenState& s)
{
    // The reading text is for the first load only: once any adapters are listed, a refresh keeps
    // the old list on screen.
    return s.refreshing && s.adapters.isEmpty();
}

QString readingText()
{
    return QStringLiteral("در حال خواندن رابطهای شبکه…");
}

std::optional<QString> adaptersEmptyText(const ConsoleScreenState& s)
{
    // This excludes adaptersReading. With an empty list exactly one of the two shows: the reading
    // text during a refresh, this text otherwise.
    if (s.refreshing || !s.adapters.isEmpty())
        return std::nullopt;
    return QStringLiteral("کارت شبکهای پیدا نشد. کابل را وصل کن و «بهروزرسانی فهرست» را بزن.");
}

QString downTag()
{
    return QStringLiteral("قطع");
}

QString refreshText()
{
    return QStringLiteral("بهروزرسانی فهرست");
}

bool refreshEnabled(const ConsoleScreenState& s)
{
    // Unlike the chips and method toggles, refresh stays available while sharing runs; only busy
    // or a refresh already under way stops it.
    return !s.busy && !s.refreshing;
}

QString ValueRow::shown() const
{
    // Only the display form is converted; value stays as it is for the clipboard.
    return toPersianDigits(value);
}

QString copiedMessage(const QString& label)
{
    return label + QStringLiteral(" کپی شد.");
}

QString copyTooltip()
{
    return QStringLiteral("کپی");
}

bool hotspotShown(const ConsoleScreenState& s)
{
    return s.hotspot.has_value();
}

QString hotspotTitle()
{
    return QStringLiteral("کنسول را به این Wi-Fi وصل کن");
}

QList<ValueRow> hotspotRows(const ConsoleScreenState& s)
{
    // With no hotspot the list is empty rather than holding rows with blank values.
    if (!s.hotspot)
        return {};
    return {{QStringLiteral("نام شبکه (SSID)"), s.hotspot->ssid, false, false},
            {QStringLiteral("رمز عبور"), s.hotspot->passphrase, false, false}};
}

std::optional<QString> dhcpOwnerLine(const ConsoleScreenState& s)
{
    // Needs both a running hotspot and a non-empty owner name, so an owner reported in cable mode
    // is never shown.
    const std::optional<QString> owner = given(s.dhcpOwner);
    if (!hotspotShown(s) || !owner)
        return std::nullopt;
    return QStringLiteral("«") + *owner
        + QStringLiteral("» پورت DHCP را گرفته. چون تنظیمات را دستی وارد میکنی این جلوی کار را نمیگیرد، ولی اگر کنسول باز "
                         "هم وصل نشد، آن برنامه را ببند.");
}

bool manualShown(const ConsoleScreenState& s)
{
    // True whenever sharing runs, in either mode. When only the hotspot runs, settings are empty
    // and manualRows falls back to its fixed default texts.
    return running(s);
}

QString manualTitle()
{
    return QStringLiteral("روی کنسول اینها را دستی وارد کن");
}

std::optional<QString> addressChangedWarning(const ConsoleScreenState& s)
{
    // This warning and attachWarning both require directShown, so neither appears when direct
    // sharing is not shown.
    if (!s.directShown || !s.directAddressChanged)
        return std::nullopt;
    return QStringLiteral("نشانیِ کنسول بعد از وصلِ دوباره عوض شد. IP Address و Subnet Mask را روی کنسول دوباره وارد کن.");
}

std::optional<QString> attachWarning(const ConsoleScreenState& s)
{
    if (!s.directShown || !s.directAttachProblem)
        return std::nullopt;
    return QStringLiteral("بعد از وصلِ دوباره، نشانیِ کنسول روی سرور ثبت نشد و کنسول فعلاً اینترنت ندارد. اشتراک را متوقف کن و "
                          "دوباره شروع کن.");
}

QList<ValueRow> manualRows(const ConsoleScreenState& s)
{
    const auto& settings = s.settings;
    const std::optional<QString> dns = given(s.consoleDns);
    // Without settings, each address row uses a fixed default text. The IP row is emphasised only
    // while direct sharing is shown. While DNS is starting, the DNS row has an empty value with
    // loading set, so there is nothing to copy; otherwise it shows the console DNS if it is
    // non-empty, or a fixed default.
    return {
        {QStringLiteral("IP Address"), settings ? settings->address : QStringLiteral("192.168.137.10"), s.directShown, false},
        {QStringLiteral("Subnet Mask"), settings ? settings->mask : QStringLiteral("255.255.255.0"), false, false},
        {QStringLiteral("Gateway"), settings ? settings->gateway : QStringLiteral("192.168.137.1"), false, false},
        {QStringLiteral("DNS"), s.dnsStarting ? QString() : dns.value_or(QStringLiteral("192.168.137.1")), true, s.dnsStarting},
        {QStringLiteral("MTU"), kMtu, true, false},
    };
}

std::optional<QString> nameServerWarning(const ConsoleScreenState& s)
{
    // Needs running, a name server given, no console DNS and no DNS start under way. For example,
    // running with nameServerGiven and consoleDns set to "" shows the warning, because given
    // treats "" as none.
    if (!manualShown(s) || !s.nameServerGiven || given(s.consoleDns) || s.dnsStarting)
        return std::nullopt;
    return QStringLiteral("نامسرورِ برنامه برای کنسول بالا نیامد، پس نشانیهای تازهی سرویسهایی مثل PSN وارد تونل نمیشوند و "
                          "ممکن است وصل نشوند. اشتراک را متوقف کن و دوباره شروع کن.");
}

QString playStationLine()
{
    // Right-to-left marks around each arrow: the menu names then follow one another from
    // right to left like the sentence, so the arrows point the way the path is read.
    const QString arrow = QStringLiteral(" \u200F←\u200F ");
    // The MTU is appended in Persian digits here, while the MTU row copies the ASCII form.
    return QStringLiteral("در PS5: Settings") + arrow + QStringLiteral("Network") + arrow
        + QStringLiteral("Set Up Internet Connection، بعد روی همین اتصال Advanced Settings. "
                         "هر چهار مورد بالا را روی Manual بگذار و MTU را هم روی ")
        + toPersianDigits(kMtu) + QStringLiteral(".");
}

QString xboxLine(const ConsoleScreenState& s)
{
    // Direct takes precedence when both flags are set: directShown alone decides which method the
    // text names.
    if (s.directShown || s.winNatShown)
        return QStringLiteral("در Xbox فیلد MTU وجود ندارد؛ IP و DNS را دستی وارد کن. اگر ورود یا دانلودهای بزرگ گیر کرد، "
                              "اشتراک را متوقف کن و ")
            + (s.directShown ? QStringLiteral("روشِ مستقیم") : QStringLiteral("WinNAT")) + QStringLiteral(" را خاموش کن.");
    // With neither method shown, the text cites the MTU in Persian digits instead of naming a
    // method to turn off.
    return QStringLiteral("در Xbox فیلد MTU وجود ندارد و خودش همان ") + toPersianDigits(kMtu)
        + QStringLiteral(" را از این کامپیوتر میگیرد؛ فقط IP و DNS را دستی وارد کن.");
}

}

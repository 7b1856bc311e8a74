/*
 * Holds each user-visible text of the help page and support chat as a static function returning a
 * literal, so C++ calls them without an instance. QML sees the same texts as CONSTANT properties
 * of a singleton, which the inherited QObject constructor lets the engine create. Several are
 * fragments that other code joins to numbers or other text.
 */
#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// Every text of the help page and the support chat, for C++ and QML alike.
class SupportTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString helpTitle READ helpTitle CONSTANT)
    Q_PROPERTY(QString helpSubtitle READ helpSubtitle CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(QString nothingFoundTitle READ nothingFoundTitle CONSTANT)
    Q_PROPERTY(QString nothingFoundText READ nothingFoundText CONSTANT)
    Q_PROPERTY(QString stillStuck READ stillStuck CONSTANT)
    Q_PROPERTY(QString signInFirst READ signInFirst CONSTANT)
    Q_PROPERTY(QString listTitle READ listTitle CONSTANT)
    Q_PROPERTY(QString listSubtitle READ listSubtitle CONSTANT)
    Q_PROPERTY(QString retry READ retry CONSTANT)
    Q_PROPERTY(QString newConversation READ newConversation CONSTANT)
    Q_PROPERTY(QString messageSupport READ messageSupport CONSTANT)
    Q_PROPERTY(QString statusWaiting READ statusWaiting CONSTANT)
    Q_PROPERTY(QString statusAnswered READ statusAnswered CONSTANT)
    Q_PROPERTY(QString statusClosed READ statusClosed CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString newTicketTitle READ newTicketTitle CONSTANT)
    Q_PROPERTY(QString subjectHint READ subjectHint CONSTANT)
    Q_PROPERTY(QString bodyHint READ bodyHint CONSTANT)
    Q_PROPERTY(QString send READ send CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString supportAuthor READ supportAuthor CONSTANT)
    Q_PROPERTY(QString metaSeparator READ metaSeparator CONSTANT)
    Q_PROPERTY(QString seen READ seen CONSTANT)
    Q_PROPERTY(QString sent READ sent CONSTANT)
    Q_PROPERTY(QString closedNote READ closedNote CONSTANT)
    Q_PROPERTY(QString replyHint READ replyHint CONSTANT)
    Q_PROPERTY(QString image READ image CONSTANT)
    Q_PROPERTY(QString imageNote READ imageNote CONSTANT)
    Q_PROPERTY(QString attachLog READ attachLog CONSTANT)
    Q_PROPERTY(QString justNow READ justNow CONSTANT)
    Q_PROPERTY(QString minutesAgo READ minutesAgo CONSTANT)
    Q_PROPERTY(QString hoursAgo READ hoursAgo CONSTANT)
    Q_PROPERTY(QString daysAgo READ daysAgo CONSTANT)
    Q_PROPERTY(QString noLogYet READ noLogYet CONSTANT)
    Q_PROPERTY(QString logHeading READ logHeading CONSTANT)

public:
    using QObject::QObject;

    // The help page
    static QString helpTitle() { return QStringLiteral("راهنما و پشتیبانی"); }
    static QString helpSubtitle() { return QStringLiteral("اول اینجا را ببین، اگر جواب نگرفتی به ما پیام بده"); }
    static QString searchHint() { return QStringLiteral("دنبال چی میگردی؟"); }
    static QString nothingFoundTitle() { return QStringLiteral("چیزی پیدا نشد"); }
    static QString nothingFoundText() { return QStringLiteral("با کلمههای سادهتر بگرد، یا مستقیم به پشتیبانی پیام بده"); }
    static QString stillStuck() { return QStringLiteral("هنوز مشکل داری؟"); }
    static QString signInFirst() { return QStringLiteral("برای پیام دادن به پشتیبانی باید وارد حسابت شده باشی."); }
    // The conversation list
    static QString listTitle() { return QStringLiteral("با یک آدم واقعی حرف بزن"); }
    static QString listSubtitle() { return QStringLiteral("پیامت مستقیم به پشتیبانی میرسد و جوابش همینجا میآید"); }
    // Label for trying again after a failed list load.
    static QString retry() { return QStringLiteral("تلاش دوباره"); }
    // mainButtonText shows this once the loaded list has any ticket.
    static QString newConversation() { return QStringLiteral("گفتگوی تازه"); }
    // mainButtonText shows this before the list loads and when it is empty.
    static QString messageSupport() { return QStringLiteral("پیام به پشتیبانی"); }
    // statusChip pairs this with the "warning" tone; it is also the fallback status.
    static QString statusWaiting() { return QStringLiteral("منتظر پاسخ"); }
    // Paired with the "accent" tone by statusChip.
    static QString statusAnswered() { return QStringLiteral("پاسخ داده شد"); }
    // Paired with the "muted" tone by statusChip.
    static QString statusClosed() { return QStringLiteral("بسته شده"); }
    static QString back() { return QStringLiteral("برگشت"); }
    // The new-conversation form
    static QString newTicketTitle() { return QStringLiteral("پیام تازه"); }
    static QString subjectHint() { return QStringLiteral("موضوع — مثلاً «پینگ در کالاف کم نشد»"); }
    static QString bodyHint() { return QStringLiteral("چه اتفاقی افتاد؟ هرچه دقیقتر بنویسی زودتر جواب میگیری — اسم بازی، ساعت، و اینکه چه چیزی دیدی."); }
    static QString send() { return QStringLiteral("فرستادن"); }
    static QString close() { return QStringLiteral("بستن"); }
    // A conversation
    static QString supportAuthor() { return QStringLiteral("پشتیبانی"); }
    // The spaces around the dot are part of the string.
    static QString metaSeparator() { return QStringLiteral(" · "); }
    static QString seen() { return QStringLiteral("دیده شد"); }
    static QString sent() { return QStringLiteral("فرستاده شد"); }
    static QString closedNote() { return QStringLiteral("این گفتگو بسته شده. اگر باز هم مشکلی بود، گفتگوی تازه باز کن."); }
    static QString replyHint() { return QStringLiteral("جوابت را بنویس…"); }
    // imageFilters adds the file patterns after this word to form the picker's filter.
    static QString image() { return QStringLiteral("تصویر"); }
    static QString imageNote() { return QStringLiteral("PNG، JPEG یا WebP تا 2 مگابایت"); }
    static QString attachLog() { return QStringLiteral("دفترچهی اتصال را پیوست کن"); }
    // Times
    static QString justNow() { return QStringLiteral("همین حالا"); }
    // Starts with a space because relativeTimeText appends it directly after the Persian digits;
    // the same holds for hours and days.
    static QString minutesAgo() { return QStringLiteral(" دقیقه پیش"); }
    static QString hoursAgo() { return QStringLiteral(" ساعت پیش"); }
    static QString daysAgo() { return QStringLiteral(" روز پیش"); }
    // The connection log in a reply
    static QString noLogYet() { return QStringLiteral("هنوز دفترچهی اتصالی ساخته نشده."); }
    // withLog puts this on its own line above the log text.
    static QString logHeading() { return QStringLiteral("دفترچهی اتصال:"); }
};

}

/*
 * Table-driven checks of the phone helpers, plus one test that feeds field text back in to show it
 * settles. Each row gives typed text with the expected normalized digits, validity and field text.
 * The rows expect Persian and Arabic-Indic digits to be read as ASCII, a leading zero and
 * separators to be dropped, input to be cut to ten digits, and field text in Persian digits
 * grouped three, three, four.
 */
#include "app/phone_format.h"

#include <QTest>

using namespace velmora;

class PhoneFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("field");
        QTest::newRow("leading zero") << "09123456789" << "9123456789" << true << "۹۱۲ ۳۴۵ ۶۷۸۹";
        QTest::newRow("persian digits") << "۰۹۱۲۳۴۵۶۷۸۹" << "9123456789" << true << "۹۱۲ ۳۴۵ ۶۷۸۹";
        QTest::newRow("arabic-indic digits") << "٩١٢٣٤٥٦٧٨٩" << "9123456789" << true << "۹۱۲ ۳۴۵ ۶۷۸۹";
        // Twelve digits are typed, and only the first ten are kept.
        QTest::newRow("more than ten") << "912345678901" << "9123456789" << true << "۹۱۲ ۳۴۵ ۶۷۸۹";
        QTest::newRow("starts with 8") << "8123456789" << "8123456789" << false << "۸۱۲ ۳۴۵ ۶۷۸۹";
        QTest::newRow("short") << "912 34" << "91234" << false << "۹۱۲ ۳۴";
        // The plus and dashes go but the 98 stays, so the first ten digits are 9891234567, which
        // starts with 9 and passes.
        QTest::newRow("separators and plus") << "+98-912-345-6789" << "9891234567" << true << "۹۸۹ ۱۲۳ ۴۵۶۷";
        // All-zero input loses every digit, leaving nothing to group or validate.
        QTest::newRow("only zeros") << "000" << "" << false << "";
    }
    void normalize()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        QFETCH(QString, field);
        QCOMPARE(normalizePhone(typed), normalized);
        QCOMPARE(isValidPhone(typed), valid);
        QCOMPARE(phoneFieldText(typed), field);
    }

    void fieldTextIsStableWhenRetyped()
    {
        // The rewritten text fed back as the next edit gives itself again.
        const QString once = phoneFieldText("09123456789");
        QCOMPARE(phoneFieldText(once), once);
        QCOMPARE(normalizePhone(once), QString("9123456789"));
    }

    void displayKeepsItsDigitOrder()
    {
        // U+2066 and U+2069 are the Unicode left-to-right isolate and its closing pop, which keep
        // the +98 number in order inside right-to-left text.
        QCOMPARE(displayPhone("9123456789"), QString(QChar(0x2066)) + "+۹۸ ۹۱۲ ۳۴۵ ۶۷۸۹" + QChar(0x2069));
    }
};

QTEST_GUILESS_MAIN(PhoneFormatTest)
#include "phone_format_test.moc"

/*
 * Checks the json helper readers that turn QJsonObject fields into typed values, as well as the
 * exception texts and the OrderedJson writer. Each reader throws a JsonFormatException whose
 * message names the field, a kind word and the rejected value in JSON form. The failure helper
 * captures that message, with an empty string meaning success, so table rows can compare it
 * directly. Integer readers accept numbers, truncated toward zero, and integer text. Dates are
 * read into UTC.
 */
#include "api/api_error.h"
#include "api/json_readers.h"
#include "api/ordered_json.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {
// Parse errors are not checked here; malformed text gives an empty object.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The message of the JsonFormatException the call raises, or "" when it raises none.
template <typename F>
QString failure(F&& call)
{
    // Only JsonFormatException is caught; any other exception escapes and fails the test.
    try {
        call();
    } catch (const JsonFormatException& e) {
        return e.message();
    }
    return {};
}
}

class JsonReadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("error");
        // %1 receives the rejected value as written in JSON, e.g. null for an absent key and 1e+20
        // for an oversized number.
        const QString kind = "فیلد «n» باید عدد صحیح باشد، نه «%1»";
        QTest::newRow("integer") << QByteArray("{\"n\": 12}") << 12 << QString();
        // 12.9 gives 12 and -12.9 gives -12, so the fraction is truncated toward zero rather than
        // floored.
        QTest::newRow("fraction cut") << QByteArray("{\"n\": 12.9}") << 12 << QString();
        QTest::newRow("negative fraction toward zero") << QByteArray("{\"n\": -12.9}") << -12 << QString();
        QTest::newRow("integer text") << QByteArray("{\"n\": \"12\"}") << 12 << QString();
        QTest::newRow("word") << QByteArray("{\"n\": \"twelve\"}") << 0 << kind.arg("twelve");
        // Text must hold an integer literal: "12.5" is refused, although the number 12.5 would be
        // truncated to 12.
        QTest::newRow("fraction text") << QByteArray("{\"n\": \"12.5\"}") << 0 << kind.arg("12.5");
        QTest::newRow("absent") << QByteArray("{}") << 0 << kind.arg("null");
        QTest::newRow("boolean") << QByteArray("{\"n\": true}") << 0 << kind.arg("true");
        // 1e20 lies outside int's range, so it is refused rather than wrapped; the message shows
        // it in Qt's numeric text form 1e+20.
        QTest::newRow("too large") << QByteArray("{\"n\": 1e20}") << 0 << kind.arg("1e+20");
    }
    void integers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        QFETCH(QString, error);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        int value = 0;
        // value is assigned only when the reader returns, so it is compared only for rows that
        // expect no error.
        QCOMPARE(failure([&] { value = json::requiredInt(object, "n"); }), error);
        if (error.isEmpty())
            QCOMPARE(value, expected);
    }

    void optionalIntegerAcceptsNullAndAbsent()
    {
        // The optional form returns empty for both null and an absent key, and converts integer
        // text like the required form does.
        QVERIFY(!json::optionalInt(parse("{\"n\": null}"), "n"));
        QVERIFY(!json::optionalInt(parse("{}"), "n"));
        QCOMPARE(json::optionalInt(parse("{\"n\": \"7\"}"), "n").value(), 7);
    }

    void numbers()
    {
        // Numbers also accept numeric text: "12.5" gives 12.5, and the integer 3 gives 3.0.
        QCOMPARE(json::requiredNumber(parse("{\"x\": \"12.5\"}"), "x"), 12.5);
        QCOMPARE(json::requiredNumber(parse("{\"x\": 3}"), "x"), 3.0);
        QCOMPARE(failure([] { json::requiredNumber(parse("{\"x\": \"a\"}"), "x"); }),
                 QString("فیلد «x» باید عدد باشد، نه «a»"));
        QVERIFY(!json::optionalNumber(parse("{\"x\": null}"), "x"));
    }

    void kindWords_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Each row names the reader that kindWords calls. The expected message shows that reader's
        // kind word and the compact JSON of the rejected value, e.g. {"a":1} with no spaces.
        QTest::newRow("text") << "text" << QByteArray("{\"k\": 5}") << "فیلد «k» باید رشته باشد، نه «5»";
        QTest::newRow("optional text") << "optionalText" << QByteArray("{\"k\": false}")
                                       << "فیلد «k» باید رشته یا خالی باشد، نه «false»";
        QTest::newRow("bool") << "bool" << QByteArray("{}") << "فیلد «k» باید بله/خیر باشد، نه «null»";
        QTest::newRow("date") << "date" << QByteArray("{\"k\": \"yesterday\"}")
                              << "فیلد «k» باید تاریخ ISO-8601 باشد، نه «yesterday»";
        QTest::newRow("object") << "object" << QByteArray("{\"k\": [1]}") << "فیلد «k» باید شیء باشد، نه «[1]»";
        QTest::newRow("list") << "list" << QByteArray("{\"k\": {\"a\": 1}}")
                              << "فیلد «k» باید فهرست باشد، نه «{\"a\":1}»";
        // A list with one non-object element is refused as a whole, using a list-of-objects kind
        // word, and the message quotes the entire array.
        QTest::newRow("list of objects") << "list" << QByteArray("{\"k\": [{}, 2]}")
                                         << "فیلد «k» باید فهرستی از شیء باشد، نه «[{},2]»";
    }
    void kindWords()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        const QString got = failure([&] {
            // Dispatches on the row's reader name; any other name falls through to
            // requiredObjectList, which serves both list rows.
            if (reader == "text")
                json::requiredText(object, "k");
            else if (reader == "optionalText")
                json::optionalText(object, "k");
            else if (reader == "bool")
                json::requiredBool(object, "k");
            else if (reader == "date")
                json::requiredDateTime(object, "k");
            else if (reader == "object")
                json::requiredObject(object, "k");
            else
                json::requiredObjectList(object, "k");
        });
        QCOMPARE(got, message);
    }

    void datesAreHeldInUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("zulu") << "2024-05-01T10:00:00Z" << "2024-05-01T10:00:00.000Z";
        // 13:30 at +03:30 is 10:00 UTC, so the offset is converted into the stored time, not
        // dropped.
        QTest::newRow("offset") << "2024-05-01T13:30:00+03:30" << "2024-05-01T10:00:00.000Z";
        QTest::newRow("millis") << "2024-05-01T10:00:00.250Z" << "2024-05-01T10:00:00.250Z";
        // Digits beyond milliseconds are cut: .250123 keeps .250.
        QTest::newRow("micros") << "2024-05-01T10:00:00.250123Z" << "2024-05-01T10:00:00.250Z";
        // A time with no offset is read as UTC, not as local time.
        QTest::newRow("no offset") << "2024-05-01T10:00:00" << "2024-05-01T10:00:00.000Z";
    }
    void datesAreHeldInUtc()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        QJsonObject object;
        object.insert("d", text);
        const QDateTime read = json::requiredDateTime(object, "d");
        QCOMPARE(read.timeSpec(), Qt::UTC);
        // In each row dateTimeText writes millisecond precision and a Z suffix.
        QCOMPARE(json::dateTimeText(read), utc);
    }

    void exceptionsCarryTheirTextForms()
    {
        // The exception is built from field, kind word and value; what() is the same message
        // prefixed with the class name, in UTF-8.
        const JsonFormatException format("k", "رشته", "5");
        QCOMPARE(QString::fromUtf8(format.what()), QString("JsonFormatException: فیلد «k» باید رشته باشد، نه «5»"));
        const ApiError api("session_revoked", "نشست شما باطل شد.", 401);
        // ApiError's text puts the code in parentheses before the message and leaves out the 401
        // status; what() returns that same text.
        QCOMPARE(api.text(), QString("ApiError(session_revoked): نشست شما باطل شد."));
        QCOMPARE(QString::fromUtf8(api.what()), api.text());
    }

    void orderedJsonKeepsKeyOrderAndEscapes()
    {
        OrderedJson object = OrderedJson::object();
        object.insert("zeta", 1);
        object.insert("alpha", QString("a\"b\n«ب»"));
        object.insert("list", OrderedJson::array().append(true).append(nullptr).append(2.5));
        // Inserting an existing key replaces its value at the key's first position instead of
        // appending it again.
        object.insert("zeta", 3); // replaced in place
        // Output is compact and keeps insertion order. It escapes the quote and the newline, and
        // leaves non-ASCII characters as they are.
        QCOMPARE(object.toJson(), QByteArray("{\"zeta\":3,\"alpha\":\"a\\\"b\\n«ب»\",\"list\":[true,null,2.5]}"));
        const QJsonObject back = QJsonDocument::fromJson(object.toJson()).object();
        QCOMPARE(back.value("alpha").toString(), QString("a\"b\n«ب»"));
        // toJsonObject gives the same object that reparsing the serialised bytes gives.
        QCOMPARE(object.toJsonObject(), back);
    }
};

QTEST_GUILESS_MAIN(JsonReadersTest)
#include "json_readers_test.moc"

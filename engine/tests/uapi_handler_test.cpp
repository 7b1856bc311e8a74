/*
 * Tests UapiHandler, which answers whole text requests made of key=value lines and ended by an
 * empty line. A get lists the configured peer and its allowed entries, and a set may only add
 * allowed entries to that peer. Each test builds a fresh handler from the sample config, whose
 * peer starts with three entries, sends requests through answer() and checks both the reply text
 * and allowed(). An optional callback is handed the newly added entries first, and its nonzero
 * result becomes the reply's errno.
 */
#include "sample_config.h"
#include "uapi_handler.h"

#include <QTest>

using namespace velmora::engine;

namespace {
// A fresh handler per test keeps entries added by one test out of the next.
UapiHandler handler()
{
    std::string error;
    return UapiHandler(*parseEngineConfig(test::sampleConfig(), error));
}

std::string setRequest(const std::string& lines)
{
    // Every set request names the sample peer first, since an allowed_ip line before public_key is
    // refused; the final newline supplies the empty line that ends the request.
    return "set=1\npublic_key=" + std::string(test::samplePeerHex) + "\n" + lines + "\n";
}
}

class UapiHandlerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void getListsThePeer()
    {
        auto control = handler();
        const std::string reply = control.answer("get=1\n\n");
        QVERIFY(reply.starts_with("public_key=" + std::string(test::samplePeerHex) + "\n"));
        // Entries are listed in config order, with a protocol prefix kept as written.
        QVERIFY(reply.find("\nallowed_ip=34.1.2.0/24\nallowed_ip=udp:5.6.7.0/24\nallowed_ip=9.9.9.9/32\n") != std::string::npos);
        QVERIFY(reply.ends_with("\nerrno=0\n\n"));
    }

    void setAddsWithoutRemoving()
    {
        auto control = handler();
        QCOMPARE(control.answer(setRequest("allowed_ip=8.8.4.4/32\nallowed_ip=34.1.2.0/24\nallowed_ip=151.101.7.0/24\n")),
                 std::string("errno=0\n\n"));
        QCOMPARE(control.answer(setRequest("allowed_ip=8.8.4.4/32\n")), std::string("errno=0\n\n")); // repeated: accepted
        std::vector<std::string> texts;
        for (const AllowedEntry& entry : control.allowed())
            texts.push_back(entry.text());
        const std::vector<std::string> expected = {"34.1.2.0/24", "udp:5.6.7.0/24", "9.9.9.9/32", "8.8.4.4/32", "151.101.7.0/24"};
        QCOMPARE(texts, expected);
        QVERIFY(control.answer("get=1\n\n").find("allowed_ip=151.101.7.0/24\n") != std::string::npos);
    }

    // Added entries reach the real peer first, only the new ones; a refusal there is the
    // reply and nothing is recorded.
    void setIsCarriedToThePeer()
    {
        std::string error;
        std::vector<std::vector<std::string>> carried;
        int refusal = 0;
        // The callback returns 99 for any other peer, so a wrong key would show up in the reply as
        // errno=99 instead of errno=0.
        UapiHandler control(*parseEngineConfig(test::sampleConfig(), error), [&](const Key& peer, const std::vector<AllowedEntry>& added) {
            if (keyToHex(peer) != test::samplePeerHex)
                return 99;
            carried.emplace_back();
            for (const AllowedEntry& entry : added)
                carried.back().push_back(entry.text());
            return refusal;
        });
        QCOMPARE(control.answer(setRequest("allowed_ip=34.1.2.0/24\nallowed_ip=8.8.4.4/32\nallowed_ip=8.8.4.4/32\n")), std::string("errno=0\n\n"));
        QCOMPARE(control.answer(setRequest("allowed_ip=9.9.9.9/32\n")), std::string("errno=0\n\n")); // nothing new: not carried
        QCOMPARE(carried, (std::vector<std::vector<std::string>>{{"8.8.4.4/32"}}));
        refusal = 12;
        QCOMPARE(control.answer(setRequest("allowed_ip=1.1.1.1/32\n")), std::string("errno=12\n\n"));
        QCOMPARE(control.allowed().size(), size_t(4));
        QVERIFY(control.answer("get=1\n\n").find("1.1.1.1") == std::string::npos);
    }

    void refusedSetChangesNothing_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        const QString hex = test::samplePeerHex;
        // A key that is not the configured peer gives errno=2; every other refusal below gives
        // errno=22.
        QTest::newRow("unknown peer") << "set=1\npublic_key=" + QString(64, '0') + "\nallowed_ip=8.8.8.8/32\n\n" << "errno=2\n\n";
        QTest::newRow("no peer first") << "set=1\nallowed_ip=8.8.8.8/32\n\n" << "errno=22\n\n";
        // The valid first entry is not kept when a later line is malformed, so a set is applied
        // whole or not at all.
        QTest::newRow("bad entry") << "set=1\npublic_key=" + hex + "\nallowed_ip=8.8.8.8/32\nallowed_ip=8.8.8/32\n\n" << "errno=22\n\n";
        QTest::newRow("replace") << "set=1\npublic_key=" + hex + "\nreplace_allowed_ips=true\nallowed_ip=8.8.8.8/32\n\n" << "errno=22\n\n";
        QTest::newRow("other key") << "set=1\npublic_key=" + hex + "\nendpoint=1.2.3.4:5\n\n" << "errno=22\n\n";
        QTest::newRow("unknown operation") << "put=1\n\n" << "errno=22\n\n";
    }

    void refusedSetChangesNothing()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        auto control = handler();
        QCOMPARE(control.answer(request.toStdString()), reply.toStdString());
        // After every refused request the count is still the three configured entries.
        QCOMPARE(control.allowed().size(), size_t(3));
    }
};

QTEST_GUILESS_MAIN(UapiHandlerTest)
#include "uapi_handler_test.moc"

#pragma once
#include "support/private_etc.h"

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace velmora::test {

// Moves this process into a network namespace of its own, with loopback up, for an e2e
// test, and into a mount namespace with a private /etc (PrivateEtc); the namespace is
// removed again at exit. Must be made before any thread starts, since a namespace is
// entered by the calling thread and inherited by later ones.
class NetworkNamespace
{
public:
    static constexpr int kSkipCode = 77; // ctest's SKIP_RETURN_CODE for the e2e tests

    NetworkNamespace();
    ~NetworkNamespace();

    bool entered() const { return m_entered; }
    const QString& name() const { return m_name; }

private:
    std::unique_ptr<PrivateEtc> m_etc;
    QString m_name;
    bool m_entered = false;
};

}

// main() of an e2e test: skipped without root, otherwise run inside its own namespace.
#define VELMORA_E2E_MAIN(TestObject)                                                               \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        if (::geteuid() != 0) {                                                                    \
            std::puts("skipped: this test needs root for its network namespace");                 \
            return velmora::test::NetworkNamespace::kSkipCode;                                     \
        }                                                                                          \
        velmora::test::NetworkNamespace space;                                                     \
        if (!space.entered())                                                                      \
            return 1;                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

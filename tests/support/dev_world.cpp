/*
 * Brings the development world up in the constructor and down in the destructor by running
 * scripts/dev-world.sh with the run id "w<pid>". The up step also passes the pid itself.
 */
#include "support/dev_world.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>
#include <unistd.h>

namespace velmora::test {

namespace {
// Waits up to 30 s for the script. The caller owns the returned process and reads its merged
// stdout and stderr.
QProcess* script(const QStringList& arguments)
{
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script gets BUILD_DIR from VELMORA_BINARY_DIR, and its path comes from
    // VELMORA_SOURCE_DIR.
    environment.insert(QStringLiteral("BUILD_DIR"), qEnvironmentVariable("VELMORA_BINARY_DIR"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/scripts/dev-world.sh"), arguments);
    process->waitForFinished(30000);
    return process;
}
}

DevWorld::DevWorld() : m_id(QStringLiteral("w%1").arg(::getpid()))
{
    std::unique_ptr<QProcess> up(script({QStringLiteral("up"), m_id, QString::number(::getpid())}));
    m_log = QString::fromLocal8Bit(up->readAll());
    // The world counts as ready only when the script exited normally with code 0. Its output is
    // kept either way.
    m_ready = up->exitStatus() == QProcess::NormalExit && up->exitCode() == 0;
    if (!m_ready)
        m_error = QStringLiteral("dev-world.sh up failed: ") + m_log;
}

DevWorld::~DevWorld()
{
    delete script({QStringLiteral("down"), m_id});
}

}

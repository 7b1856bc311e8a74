/*
 * Builds one server node on Linux. start checks the setup, makes an X25519 key pair with
 * libsodium, and build creates a network namespace joined to the current one by a veth pair. build
 * then writes the engine's config file, launches the engine inside the namespace with ip netns
 * exec and waits for its control socket. After that, setPeer, removePeer and applyConditions send
 * key=value text requests to the engine over that socket, and applyConditions tries tc netem
 * first. The destructor stops the process and removes the namespace, the link and the config file;
 * this also undoes a build that failed halfway.
 */
#include "node_engine.h"

#include "request_log.h"
#include "secure_random.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <sodium.h>

namespace velmora::devserver {

namespace {

constexpr int kStartLimitMs = 10000;
// The node's end of its link inside its namespace. Every node uses this same name, and
// applyConditions puts netem on it.
const QString kInnerLink = QStringLiteral("uplink");

// Waits up to 10 seconds; success needs a normal exit with code 0. On failure the command line and
// its merged output go into error when one is given, so a failed ip step reports what the tool
// printed.
bool runTool(const QString& program, const QStringList& arguments, QString* error = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool ok = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok && error)
        *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(tool.readAll()).trimmed();
    return ok;
}

// The control protocol takes keys as hex: a 32-byte key, 44 base64 characters, becomes 64 hex
// characters.
QString hexKey(const QString& base64)
{
    return QString::fromLatin1(QByteArray::fromBase64(base64.toLatin1()).toHex());
}

// The engine's file: the obfuscation keys as the lease names them ("jc" → "Jc").
QByteArray nodeConfig(const NodeEngineSetup& setup, const QString& privateKey)
{
    // Only the first address goes in the file; build adds the others once the engine runs.
    QByteArray text = "[Interface]\nPrivateKey = " + privateKey.toLatin1() + "\nAddress = " + setup.addresses.first().toLatin1() +
                      "\nMTU = " + QByteArray::number(setup.mtu) + "\nListenPort = " + QByteArray::number(NodeEngine::kListenPort) + "\n";
    for (auto it = setup.obfuscation.begin(); it != setup.obfuscation.end(); ++it) {
        QString key = it.key();
        key[0] = key[0].toUpper();
        // Strings are written as they are, other values through toInteger. For example, jc 4
        // becomes the line "Jc = 4".
        const QString value = it.value().isString() ? it.value().toString() : QString::number(it.value().toInteger());
        text += key.toLatin1() + " = " + value.toUtf8() + "\n";
    }
    return text;
}

}

NodeEngine::NodeEngine(const NodeEngineSetup& setup)
    : m_setup(setup)
    , m_namespace(QStringLiteral("velmora-node-") + setup.tag)
    , m_outerLink(QStringLiteral("vmn") + setup.tag)
{
}

std::unique_ptr<NodeEngine> NodeEngine::start(const NodeEngineSetup& setup, QString* error)
{
    // Index 1 … 250 keeps 198.18.<index> a valid address octet. A tag of at most 12 characters
    // keeps "vmn" or "vmi" plus the tag within Linux's 15-character interface names.
    if (setup.index < 1 || setup.index > 250 || setup.addresses.isEmpty() || setup.tag.size() > 12) {
        *error = QStringLiteral("node setup out of range");
        return nullptr;
    }
    std::unique_ptr<NodeEngine> node(new NodeEngine(setup));
    // The private key is a random scalar, and crypto_scalarmult_base derives the matching public
    // key. Both leave here as base64, and the raw secret bytes are zeroed once encoded.
    QByteArray secret = secureRandom::bytes(crypto_scalarmult_SCALARBYTES);
    unsigned char publicKey[crypto_scalarmult_BYTES];
    crypto_scalarmult_base(publicKey, reinterpret_cast<const unsigned char*>(secret.constData()));
    node->m_publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64());
    const QString privateKey = QString::fromLatin1(secret.toBase64());
    sodium_memzero(secret.data(), size_t(secret.size()));
    // On failure the unique_ptr is dropped, so the destructor tears down whatever build had
    // already made.
    if (!node->build(privateKey, error))
        return nullptr;
    return node;
}

bool NodeEngine::build(const QString& privateKey, QString* error)
{
    const QString outer = peerLinkAddress() + QStringLiteral("/30");
    const QString inner = linkAddress() + QStringLiteral("/30");
    if (!runTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), m_namespace}, error))
        return false;
    // Set as soon as the namespace exists, so the destructor deletes it if any later step fails.
    m_namespaceMade = true;
    const QString innerTemporary = QStringLiteral("vmi") + m_setup.tag;
    // The peer end is created directly in the node's namespace under a name holding the tag, then
    // renamed there to uplink. After that, both ends get their /30 addresses and come up, and so
    // does loopback in the namespace.
    const QList<QStringList> steps = {
        {QStringLiteral("link"), QStringLiteral("add"), m_outerLink, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), innerTemporary, QStringLiteral("netns"), m_namespace},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), innerTemporary,
         QStringLiteral("name"), kInnerLink},
        {QStringLiteral("addr"), QStringLiteral("add"), outer, QStringLiteral("dev"), m_outerLink},
        {QStringLiteral("link"), QStringLiteral("set"), m_outerLink, QStringLiteral("up")},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("addr"), QStringLiteral("add"), inner, QStringLiteral("dev"), kInnerLink},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), kInnerLink, QStringLiteral("up")},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
    };
    // The steps run in order and stop at the first failure, whose message is left in error.
    for (const QStringList& step : steps)
        if (!runTool(QStringLiteral("ip"), step, error))
            return false;

    QDir().mkpath(m_setup.runDir);
    m_configPath = m_setup.runDir + QStringLiteral("/node.conf");
    QFile config(m_configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(nodeConfig(m_setup, privateKey)) < 0) {
        *error = QStringLiteral("cannot write ") + m_configPath;
        return false;
    }
    config.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_RUN_DIR"), m_setup.runDir);
    m_process.setProcessEnvironment(environment);
    // The engine's errors reach this process's stderr; its standard output is discarded.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // The run folder is passed in VELMORA_RUN_DIR, and the control socket is expected under it.
    m_process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, m_setup.program,
                                           QStringLiteral("--node"), m_configPath});
    const QString socket = m_setup.runDir + QStringLiteral("/amneziawg/node.sock");
    QElapsedTimer waited;
    waited.start();
    // Blocks the calling thread, polling every 20 ms until the socket file exists. It fails early
    // if the process has exited, or after 10 seconds.
    while (!QFileInfo::exists(socket)) {
        if (m_process.state() == QProcess::NotRunning || waited.elapsed() > kStartLimitMs) {
            *error = QStringLiteral("the node engine did not start");
            return false;
        }
        QThread::msleep(20);
    }
    // The remaining addresses are added, only after the engine is up, to the device named node
    // inside the namespace.
    for (int i = 1; i < m_setup.addresses.size(); ++i)
        if (!runTool(QStringLiteral("ip"), {QStringLiteral("-n"), m_namespace, QStringLiteral("addr"), QStringLiteral("add"),
                                            m_setup.addresses.at(i), QStringLiteral("dev"), QStringLiteral("node")}, error))
            return false;
    return true;
}

NodeEngine::~NodeEngine()
{
    // Asks the engine to stop, and kills it if it has not ended within 8 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(8000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // Results of these steps are not checked, so teardown goes on even where a step finds nothing
    // to remove.
    if (m_namespaceMade)
        runTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_namespace});
    runTool(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_outerLink});
    if (!m_configPath.isEmpty())
        QFile::remove(m_configPath);
}

QString NodeEngine::linkAddress() const
{
    return QStringLiteral("198.18.%1.2").arg(m_setup.index);
}

QString NodeEngine::peerLinkAddress() const
{
    return QStringLiteral("198.18.%1.1").arg(m_setup.index);
}

QString NodeEngine::endpoint() const
{
    return linkAddress() + QLatin1Char(':') + QString::number(kListenPort);
}

bool NodeEngine::control(const QByteArray& request)
{
    // A fresh connection is opened for every request.
    QLocalSocket socket;
    socket.connectToServer(m_setup.runDir + QStringLiteral("/amneziawg/node.sock"));
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(request);
    QByteArray reply;
    // A reply ends with a blank line. Reading stops there, or when 2 seconds pass without data.
    while (!reply.endsWith("\n\n") && socket.waitForReadyRead(2000))
        reply += socket.readAll();
    // Only a reply ending in errno=0 counts as success; any other reply is logged in full.
    const bool ok = reply.endsWith("errno=0\n\n");
    if (!ok)
        RequestLog::warning(QStringLiteral("node %1 refused a peer change: %2").arg(m_setup.tag, QString::fromLatin1(reply).trimmed()));
    return ok;
}

bool NodeEngine::setPeer(const QString& publicKeyBase64, const QStringList& allowedIps)
{
    // replace_allowed_ips makes the listed prefixes the peer's whole set instead of adding to it,
    // so an empty list leaves the peer with none.
    QByteArray request = "set=1\npublic_key=" + hexKey(publicKeyBase64).toLatin1() + "\nreplace_allowed_ips=true\n";
    for (const QString& prefix : allowedIps)
        request += "allowed_ip=" + prefix.toLatin1() + "\n";
    return control(request + "\n");
}

bool NodeEngine::removePeer(const QString& publicKeyBase64)
{
    return control("set=1\npublic_key=" + hexKey(publicKeyBase64).toLatin1() + "\nremove=true\n\n");
}

bool NodeEngine::applyConditions(const NodeConditions& conditions)
{
    if (m_netem) {
        QStringList arguments = {QStringLiteral("-n"), m_namespace, QStringLiteral("qdisc"), QStringLiteral("replace"),
                                 QStringLiteral("dev"), kInnerLink, QStringLiteral("root"), QStringLiteral("netem")};
        // Example: delay 40, jitter 10, loss 5 gives "tc -n <namespace> qdisc replace dev uplink
        // root netem delay 40ms 10ms loss 5%". replace works whether or not a qdisc is already
        // there.
        arguments << QStringLiteral("delay") << QStringLiteral("%1ms").arg(conditions.delayMs);
        if (conditions.jitterMs > 0)
            arguments << QStringLiteral("%1ms").arg(conditions.jitterMs);
        // Blocked is expressed to netem as 100% loss.
        const double loss = conditions.blocked ? 100.0 : conditions.lossPercent;
        if (loss > 0)
            arguments << QStringLiteral("loss") << QStringLiteral("%1%").arg(loss);
        QString error;
        if (runTool(QStringLiteral("tc"), arguments, &error))
            return true;
        // A kernel without netem: the node's engine holds its answers back itself.
        RequestLog::note(QStringLiteral("node %1: no netem (%2); the engine applies the conditions").arg(m_setup.tag, error));
        // After one tc failure netem is never tried again for this node; this call and later ones
        // send the conditions to the engine instead.
        m_netem = false;
    }
    // In this message blocked goes as its own flag, and the loss value is sent as it is.
    const QByteArray request = "conditions=1\ndelay_ms=" + QByteArray::number(conditions.delayMs) +
                               "\njitter_ms=" + QByteArray::number(conditions.jitterMs) +
                               "\nloss_percent=" + QByteArray::number(conditions.lossPercent) +
                               "\nblocked=" + (conditions.blocked ? "true" : "false") + "\n\n";
    return control(request);
}

}

#pragma once
#include <QCoroTask>
#include <QList>
#include <QString>

namespace velmora {

// One engine file and the SHA-256 it must have (64 hexadecimal digits; empty: not checked).
struct EngineDigest
{
    QString fileName;
    QString sha256;
};

// The digests of the engine files that ship with this build, computed when it was built.
const QList<EngineDigest>& expectedEngineDigests();

// The folder that holds the running executable, where the engine files lie.
QString engineDirectory();

// Compares each file of the table, in table order, with its expected digest (the hashing
// runs in a background worker). Throws TunnelSetupError (engineTampered) naming the first
// file that cannot be read or differs.
QCoro::Task<> verifyEngineFiles(QString folder, QList<EngineDigest> digests);
QCoro::Task<> verifyEngineFiles();

}

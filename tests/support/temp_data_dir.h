#pragma once
#include <QTemporaryDir>
#include <QtGlobal>

namespace velmora::test {

// A fresh application support folder for one test, removed afterwards.
class TempDataDir
{
public:
    TempDataDir() { qputenv("VELMORA_DATA_DIR", m_dir.path().toUtf8()); }
    ~TempDataDir() { qunsetenv("VELMORA_DATA_DIR"); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

}

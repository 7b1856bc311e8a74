#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// "console_direct.json" in the application support folder: the sharing preferences and the
// record from which direct and WinNAT changes are undone after a crash. Never raises;
// updates are applied one after another, each on the file as the previous one left it,
// and replace the file whole.
class SharingStateFile
{
public:
    // Larger files are not read: the record is a handful of values.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // The file of this run; the folder is resolved on first use.
    static SharingStateFile& instance();
    // A file at the path; none marks it unavailable.
    explicit SharingStateFile(std::optional<QString> path);

    // The object held; an empty object when the file is unavailable, missing, unreadable
    // or not a JSON object.
    QJsonObject load() const;
    // Puts every entry over the loaded object (other keys stay) and writes it back; a
    // failed write keeps the old file and is logged. False when it was not written.
    bool update(const QJsonObject& entries);

    const std::optional<QString>& path() const { return m_path; }

private:
    std::optional<QString> m_path;
};

}

/*
 * Guards paths in the data folder against reparse points. A folder under the data root is held
 * from the root down, one step per path part. Any other folder is held by itself. Failures come
 * back as Persian error text.
 */
#include "platform/windows/plain_data_path.h"

#include "platform/app_data_dir.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::platform {

bool holdPlainFolder(const QString& folder, bool create, win32::HeldFolders& held, QString& error)
{
    const QString wanted = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString supportFolder = applicationSupportFolder();
    const QString root = supportFolder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(supportFolder).absoluteFilePath());
    QString start = wanted;
    std::vector<std::wstring> steps;
    // The prefix match ignores case and needs a slash. With root C:/A/Velmora, C:/A/Velmora/logs/x
    // gives the steps logs and x; C:/A/VelmoraX, or the root itself, is held alone.
    if (!root.isEmpty() && wanted.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive)) {
        start = root;
        for (const QString& step : wanted.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            steps.push_back(step.toStdWString());
    }
    // With create, only the start folder is made here; the steps are passed to held.hold with the
    // same create flag.
    if (create && !QDir().mkpath(start)) {
        error = QStringLiteral("پوشه ساخته نشد ") + start;
        return false;
    }
    std::string failure;
    if (held.hold(QDir::toNativeSeparators(start).toStdWString(), steps, create, failure))
        return true;
    error = QStringLiteral("پیوند در پوشهی برنامه دنبال نمی‌شود: ") + QString::fromStdString(failure);
    return false;
}

bool refuseReparsePoint(const QString& file, QString& error)
{
    // Only the final name is checked here; the folders above it are covered by holdPlainFolder.
    if (!win32::isReparsePoint(QDir::toNativeSeparators(file).toStdWString()))
        return true;
    error = QStringLiteral("پیوند در پوشهی برنامه دنبال نمی‌شود: ") + file;
    return false;
}

}

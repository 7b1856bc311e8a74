#pragma once
#include "api/records/help_content.h"
#include "api/records/release.h"
#include "platform/package_info.h"
#include "ui/link_opener.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace velmora {
class AppRoot;

// The about section of the settings tab: versions, the manual update check and the
// product's channels.
class AboutPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString windowsText READ windowsText CONSTANT)
    Q_PROPERTY(QString systemLabel READ systemLabel CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString checkText READ checkText NOTIFY changed)
    Q_PROPERTY(QVariantList links READ linkViews NOTIFY changed)

public:
    struct Sources
    {
        std::function<std::optional<platform::PackageInfo>()> packageInfo = platform::readPackageInfo;
        QString osText;
        QString osLabel;
        // Empty when not signed in.
        std::function<QCoro::Task<std::optional<Release>>()> latestRelease;
        std::function<QCoro::Task<HelpContent>()> helpContent;
        LinkOpener openLink = openExternalLink;
    };

    // From QML: the process's root.
    explicit AboutPage(QObject* parent = nullptr);
    AboutPage(Sources sources, QObject* parent = nullptr);

    QString versionText() const;
    QString windowsText() const;
    QString systemLabel() const { return m_sources.osLabel; }
    bool checking() const { return m_checking; }
    QString checkText() const;
    QVariantList linkViews() const;
    const std::optional<QString>& version() const { return m_version; }

    // Reads the package information and, beside it, the help content's links.
    Q_INVOKABLE void start();
    Q_INVOKABLE void checkForUpdate();
    Q_INVOKABLE void openLink(const QString& url, const QString& label);

    QCoro::Task<> checkNow();
    QCoro::Task<> loadLinks();

Q_SIGNALS:
    void changed();
    // A newer release: the page opens the update dialog with it.
    void updateAvailable(const QVariantMap& release);

private:
    static Sources sourcesOf(AppRoot* root);
    void notice(const QString& text);

    Sources m_sources;
    std::optional<QString> m_version;
    std::optional<QString> m_build;
    bool m_checking = false;
    SocialLinks m_links;
};

}

// QML reaches the process-wide objects by name; each name must give the very object the C++
// side changes, not a fresh one the engine built for itself (a screen would then never see
// a change).
#include "app/notices.h"
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/console_sharing.h"
#include "sharing/sharing_values.h"
#include "support/temp_data_dir.h"
#include "ui/console/console_sharing_source.h"
#include "ui/motion_preference.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace velmora;

class QmlSingletonsTest : public QObject
{
    Q_OBJECT
    test::TempDataDir m_data;

private Q_SLOTS:
    // Pairs each QML singleton name with the address of its C++ instance() object; a row passes
    // only if the engine hands back that very pointer.
    void nameGivesTheProcessObject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QObject*>("object");
        QTest::newRow("sharing values") << "SharingValues" << static_cast<QObject*>(&SharingValues::instance());
        QTest::newRow("console detector") << "ConsoleDetector" << static_cast<QObject*>(&ConsoleDetector::instance());
        QTest::newRow("console sharing") << "ConsoleSharing" << static_cast<QObject*>(&ConsoleSharing::instance());
        QTest::newRow("console screen source") << "ConsoleSharingSource" << static_cast<QObject*>(&ConsoleSharingSource::instance());
        QTest::newRow("window activity") << "WindowActivity" << static_cast<QObject*>(&WindowActivity::instance());
        QTest::newRow("notices") << "Notices" << static_cast<QObject*>(&Notices::instance());
        QTest::newRow("motion preference") << "MotionPreference" << static_cast<QObject*>(&MotionPreference::instance());
    }

    void nameGivesTheProcessObject()
    {
        QFETCH(QString, name);
        QFETCH(QObject*, object);
        // A fresh engine for each row, so no row can pass on an object that an earlier row's
        // engine created.
        QQmlEngine engine;
        // Velmora is looked up under qrc:/qt/qml, the default resource prefix for QML modules
        // embedded in Qt 6 builds.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The snippet reads the singleton by name into a var property. The qrc URL gives the
        // component a base location to resolve its imports from.
        component.setData(QStringLiteral("import QtQml\nimport Velmora\nQtObject { property var named: %1 }").arg(name).toUtf8(),
                          QUrl(QStringLiteral("qrc:/velmora_test/singleton.qml")));
        std::unique_ptr<QObject> holder(component.create());
        // If create fails, the component's own errors are printed to explain why.
        QVERIFY2(holder, qPrintable(component.errorString()));
        // Pointers are compared, not contents, so an equal but separate object fails the row.
        QCOMPARE(holder->property("named").value<QObject*>(), object);
    }
};

QTEST_MAIN(QmlSingletonsTest)
#include "qml_singletons_test.moc"

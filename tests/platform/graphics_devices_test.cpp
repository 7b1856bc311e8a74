/*
 * Table-driven checks of graphicsDevicesPresent, which takes a listing of the DRI device folder,
 * whether an NVIDIA control device exists, a software-forcing value and a gallium driver name, and
 * answers whether hardware graphics can be used. Each row gives those four inputs and the expected
 * answer. As the rows show, any card or render node counts as hardware, but "by-path" alone does
 * not. An NVIDIA control device counts even with no DRI entries. Software forcing wins over any
 * device and only "1" or "true" turns it on, while "0" and "False" do not.
 */
#include "platform/linux/graphics_devices.h"

#include <QTest>

using namespace velmora::platform;

class GraphicsDevicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is one combination, and together they cover the device checks and each override,
    // with a hardware gallium driver that must not turn hardware off.
    void told_data()
    {
        QTest::addColumn<QStringList>("dri");
        QTest::addColumn<bool>("nvidiaControl");
        QTest::addColumn<QString>("alwaysSoftware");
        QTest::addColumn<QString>("gallium");
        QTest::addColumn<bool>("hardware");
        // A typical GPU listing: the by-path link folder plus one card and one render node.
        const QStringList gpu{QStringLiteral("by-path"), QStringLiteral("card0"), QStringLiteral("renderD128")};
        QTest::newRow("render node") << gpu << false << QString() << QString() << true;
        QTest::newRow("card only") << QStringList{QStringLiteral("card1")} << false << QString() << QString() << true;
        QTest::newRow("no devices: a container, a headless VM") << QStringList{} << false << QString() << QString() << false;
        QTest::newRow("only the folder's links") << QStringList{QStringLiteral("by-path")} << false << QString() << QString() << false;
        QTest::newRow("NVIDIA without its DRM module") << QStringList{} << true << QString() << QString() << true;
        QTest::newRow("software forced") << gpu << false << QStringLiteral("1") << QString() << false;
        // Forcing beats even the NVIDIA control device, and "true" as a word counts like "1".
        QTest::newRow("software forced by word") << gpu << true << QStringLiteral("true") << QString() << false;
        QTest::newRow("forcing turned off") << gpu << false << QStringLiteral("0") << QString() << true;
        // "False" with a capital letter still turns forcing off, so the value is not taken as
        // truthy merely for being non-empty.
        QTest::newRow("forcing turned off by word") << gpu << false << QStringLiteral("False") << QString() << true;
        QTest::newRow("llvmpipe asked for") << gpu << false << QString() << QStringLiteral("llvmpipe") << false;
        // "SoftPipe" in mixed case still counts as a software driver, while "radeonsi" on the next
        // row does not.
        QTest::newRow("softpipe asked for") << gpu << false << QString() << QStringLiteral("SoftPipe") << false;
        QTest::newRow("a hardware gallium driver") << gpu << false << QString() << QStringLiteral("radeonsi") << true;
    }
    void told()
    {
        QFETCH(QStringList, dri);
        QFETCH(bool, nvidiaControl);
        QFETCH(QString, alwaysSoftware);
        QFETCH(QString, gallium);
        QFETCH(bool, hardware);
        QCOMPARE(graphicsDevicesPresent(dri, nvidiaControl, alwaysSoftware, gallium), hardware);
    }
};

QTEST_GUILESS_MAIN(GraphicsDevicesTest)
#include "graphics_devices_test.moc"

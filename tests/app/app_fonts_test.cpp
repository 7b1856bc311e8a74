/*
 * Checks that loadApplicationFonts registers the bundled families and makes Vazirmatn the
 * application font. It checks that each of four Vazirmatn weights resolves to a real face covering
 * an Arabic-script letter and a Persian digit, and that both icon families shape a ligature name
 * into one narrow glyph.
 */
#include "app/app_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>

using namespace velmora;

// The bundled fonts are registered from the program's resources without a copy; each face
// must still be usable by the text engine.
class AppFontsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once before the first slot, so the fonts are loaded a single time for the
    // whole run.
    void initTestCase() { loadApplicationFonts(); }

    void bundledFamiliesAreRegistered()
    {
        const QStringList families = QFontDatabase::families();
        for (const char* family : {"Vazirmatn", "Material Icons Outlined", "Material Icons Round"})
            QVERIFY2(families.contains(QLatin1String(family)), family);
        // QFontInfo reports the family actually matched, so this fails if the default font falls
        // back to another family.
        QCOMPARE(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("Vazirmatn"));
    }

    void facesDrawTheirGlyphs_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << QStringLiteral("Vazirmatn") << int(QFont::Normal);
        QTest::newRow("medium") << QStringLiteral("Vazirmatn") << int(QFont::Medium);
        QTest::newRow("semibold") << QStringLiteral("Vazirmatn") << int(QFont::DemiBold);
        QTest::newRow("bold") << QStringLiteral("Vazirmatn") << int(QFont::Bold);
    }
    void facesDrawTheirGlyphs()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFont font(family);
        font.setPixelSize(14);
        font.setWeight(QFont::Weight(weight));
        // Comparing QFontInfo against the request catches a missing face: the font system would
        // otherwise silently use a different family or weight.
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(QFontInfo(font).weight(), weight);
        // The raw font is the face the engine actually uses, so coverage is checked on the matched
        // file rather than on the request.
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QVERIFY(raw.supportsCharacter(QChar(0x0627))); // alef
        QVERIFY(raw.supportsCharacter(QChar(0x06F4))); // Persian four
    }

    void iconLigaturesResolveToOneGlyph()
    {
        // A ligature name shapes to a single icon glyph, far narrower than the spelled word.
        for (const char* family : {"Material Icons Outlined", "Material Icons Round"}) {
            QFont icons{QLatin1String(family)};
            icons.setPixelSize(22);
            QCOMPARE(QFontInfo(icons).family(), QLatin1String(family));
            const QFontMetricsF metrics(icons);
            // At 22 px one icon glyph should be at most 23 px wide, while the 18 letters of the
            // name spelled out would be many times wider.
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("power_settings_new")) <= 23, family);
        }
    }
};

// Uses the full test main so that a GUI application exists, which the font database needs.
QTEST_MAIN(AppFontsTest)
#include "app_fonts_test.moc"

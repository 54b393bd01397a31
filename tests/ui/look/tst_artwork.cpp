/*
 * Checks the SVG artwork helpers: every named picture has to load as valid SVG, report its natural
 * size, render to that size with real content and give an icon. Sidebar pictures are then rendered
 * at 106x102 and sampled at fixed pixels and regions to confirm the page, fold, accent letters and
 * caption plate sit where the drawing puts them. Further checks cover clear left and right edges
 * on the word marks, kept proportions at another size, and null results for unknown names or an
 * empty size.
 */
#include "ui/look/artwork.h"

#include <QImage>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Counts as white only when mostly opaque and above 200 in all three channels, which allows for
// light anti-aliased edges.
bool isWhite(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

bool isAccent(QRgb p) // RGB 0, 160, 200, allowing for anti-aliasing
{
    return qAlpha(p) > 200 && qRed(p) < 40 && qAbs(qGreen(p) - 160) < 30 && qAbs(qBlue(p) - 200) < 30;
}

// Both edges of the area are inclusive: QRect(0, 10, 106, 50) covers x 0 to 105 and y 10 to 59.
int countPixels(const QImage &image, const QRect &area, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// A column is empty only when every pixel in it is fully transparent.
bool columnEmpty(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    return true;
}

// Sidebar picture names shared by the render test and the layout test; each is used with the
// "sidebar/" prefix.
const char *const sidebarItems[] = {"fm", "fn", "fc", "ft", "config", "ms", "sair", "ut", "tb"};

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void everyPictureRenders_data();
    void everyPictureRenders();
    void sidebarItemsFollowTheDrawing_data();
    void sidebarItemsFollowTheDrawing();
    void wordMarksAreNotClipped_data();
    void wordMarksAreNotClipped();
    void keepsProportionsInAnotherSize();
    void unknownNameGivesNothing();
};

void TestArtwork::everyPictureRenders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << QStringLiteral("logo") << QSize(248, 64);
    QTest::newRow("banner_moedas") << QStringLiteral("banner_moedas") << QSize(600, 64);
    // The name with the ".svg" suffix has to give the same kind of result as the names without it.
    QTest::newRow("banner_notas") << QStringLiteral("banner_notas.svg") << QSize(600, 64);
    for (const char *item : sidebarItems)
        QTest::newRow(item) << QStringLiteral("sidebar/") + QLatin1String(item) << QSize(106, 102);
}

void TestArtwork::everyPictureRenders()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    QVERIFY2(QSvgRenderer(tal::artworkPath(name)).isValid(), qPrintable(tal::artworkPath(name)));
    QCOMPARE(tal::artworkSize(name), size);

    // With no size given, the picture renders at its natural size, the one artworkSize reports.
    const QImage image = tal::artwork(name).toImage();
    QCOMPARE(image.size(), size);
    // Not blank: painted pixels in more than one colour.
    QSet<QRgb> colours;
    // Every second pixel in both directions is sampled, and only fully opaque ones are counted, so
    // more than three distinct colours means a real drawing and not a blank or flat fill.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
    QVERIFY(!tal::artworkIcon(name, size).isNull());
}

void TestArtwork::sidebarItemsFollowTheDrawing_data()
{
    QTest::addColumn<QString>("name");
    for (const char *item : sidebarItems)
        QTest::newRow(item) << QStringLiteral("sidebar/") + QLatin1String(item);
}

void TestArtwork::sidebarItemsFollowTheDrawing()
{
    QFETCH(QString, name);
    const QImage image = tal::artwork(name, QSize(106, 102)).toImage();

    // White page with the corner turned down: the very corner is cut away, the fold is light blue.
    QCOMPARE(qAlpha(image.pixel(105, 0)), 0);
    QVERIFY(isWhite(image.pixel(3, 3)));
    const QRgb fold = image.pixel(86, 20);
    QVERIFY(qBlue(fold) > qRed(fold) + 40 && qBlue(fold) > 180);

    // Large letters in the accent colour on the upper part.
    QVERIFY(countPixels(image, QRect(0, 10, 106, 50), isAccent) > 150);

    // The caption sits on the dark plate, with the plate's ends free of text.
    const QRgb plate = image.pixel(8, 81);
    QVERIFY(qRed(plate) < 90 && qGreen(plate) < 90 && qBlue(plate) < 90);
    // The caption region runs over x 10 to 95 and y 72 to 89, on the plate sampled at (8, 81).
    QVERIFY(countPixels(image, QRect(10, 72, 86, 18), isWhite) > 30);
    // Five columns at each end of the plate (x 5 to 9 and 96 to 100) must hold no white pixel, so
    // the caption does not reach the ends.
    QCOMPARE(countPixels(image, QRect(5, 75, 5, 13), isWhite), 0);
    QCOMPARE(countPixels(image, QRect(96, 75, 5, 13), isWhite), 0);
}

void TestArtwork::wordMarksAreNotClipped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("logo") << QStringLiteral("logo");
    QTest::newRow("banner_moedas") << QStringLiteral("banner_moedas");
    QTest::newRow("banner_notas") << QStringLiteral("banner_notas");
}

void TestArtwork::wordMarksAreNotClipped()
{
    QFETCH(QString, name);
    const QImage image = tal::artwork(name).toImage();
    // A margin stays clear on both sides, so no letter runs off the edge.
    QVERIFY(columnEmpty(image, 0));
    QVERIFY(columnEmpty(image, image.width() - 1));
    QVERIFY(columnEmpty(image, image.width() - 3));
}

void TestArtwork::keepsProportionsInAnotherSize()
{
    // A 248:64 drawing kept in proportion inside 248 by 128 fills only 64 of the 128 rows, so rows
    // 10 and 117 near the top and bottom must stay clear. Column 40 must still hold paint, so an
    // empty image cannot pass.
    const QImage image = tal::artwork(QStringLiteral("logo"), QSize(248, 128)).toImage();
    QCOMPARE(image.size(), QSize(248, 128));
    for (int x = 0; x < image.width(); ++x) {
        QCOMPARE(qAlpha(image.pixel(x, 10)), 0);
        QCOMPARE(qAlpha(image.pixel(x, 117)), 0);
    }
    QVERIFY(!columnEmpty(image, 40));
}

void TestArtwork::unknownNameGivesNothing()
{
    QVERIFY(!tal::artworkSize(QStringLiteral("sidebar/nada")).isValid());
    QVERIFY(tal::artwork(QStringLiteral("sidebar/nada"), QSize(106, 102)).isNull());
    QVERIFY(tal::artworkIcon(QStringLiteral("nada"), QSize(16, 16)).isNull());
    // A known name still gives a null picture when asked for an empty size.
    QVERIFY(tal::artwork(QStringLiteral("logo"), QSize()).isNull());
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"

// Photos found wherever they were taken, and photos that travel with the catalogue, through the
// coin and banknote forms: paths written on Windows or into a folder that has moved, a second
// computer (a program folder and a connection of its own on the same catalogue file) that sees a
// photo the first one chose, and the display copy the catalogue keeps.
#include "data/auth/session.h"
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "records/displaycopy.h"
#include "records/photobox.h"
#include "tests/support/fakemessages.h"
#include "tests/support/testcatalogue.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

using namespace tal;
using namespace Qt::StringLiterals;

namespace {

/// A picture of one colour; its format follows the file's extension.
void writePicture(const QString &path, QColor colour, QSize size = QSize(40, 20))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY2(image.save(path, QFileInfo(path).suffix().toLower().toLatin1().constData()), qPrintable(path));
}

/// Something like a camera's photo: soft light, shapes with edges, and the grain of a sensor
/// (`grain`: how far a pixel strays, in levels).
QImage photoLike(QSize size, int grain)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient light(0, 0, size.width(), size.height());
    light.setColorAt(0, QColor(70, 90, 120));
    light.setColorAt(1, QColor(220, 200, 160));
    p.fillRect(image.rect(), light);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(12);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(random.bounded(360), 120, 200));
        p.setPen(QPen(Qt::black, size.width() / 400.0));
        const int r = random.bounded(size.width() / 20, size.width() / 6);
        p.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())), r, r);
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = int(random.bounded(2 * grain + 1)) - grain;
            const auto c = [d](int v) { return std::clamp(v + d, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return image;
}

/// The JPEG `jpeg` with an Exif orientation, as a camera held upright writes it (6: turn a quarter
/// to the right to see it upright).
QByteArray withOrientation(const QByteArray &jpeg, char orientation)
{
    // APP1 "Exif", a big-endian TIFF header, one directory entry: Orientation (0x0112), SHORT, 1.
    const QByteArray tiff = QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0", 9) + orientation + QByteArray("\0\0", 2) +
                            QByteArray(4, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + body;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

/// One computer: the program's folder (its photo store in `imagens`) and its own connection.
struct Computer {
    QTemporaryDir program;
    std::unique_ptr<db::Connection> connection; // its own attachment, as another program's is
    std::unique_ptr<ItemForm> form;

    QString store() const { return program.filePath(u"imagens"_s); }
};

} // namespace

class TestItemPhotos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void foundWhereverTaken_data();
    void foundWhereverTaken();
    void secondComputerSeesTheChosenPhoto_data();
    void secondComputerSeesTheChosenPhoto();
    void displayCopies_data();
    void displayCopies();

private:
    QString table() const { return banknote_ ? u"nota"_s : u"moeda"_s; }
    QString sideCode(const QString &column) const
    {
        if (column == QLatin1String("FOTO_FRENTE"))
            return banknote_ ? u"NF"_s : u"MF"_s;
        return banknote_ ? u"NV"_s : u"MV"_s;
    }
    db::Connection &db() { return cat_->connection(); }
    void addItem(int id) { db().execute(u"insert into "_s + table() + u" (id) values (?)"_s, {id}); }
    void setPath(int id, const QString &column, const QString &path)
    {
        db().execute(u"update "_s + table() + u" set "_s + column + u" = ? where id = ?"_s, {path, id});
    }
    QVariant stored(int id, const QString &column)
    {
        return db().scalar(u"select "_s + column + u" from "_s + table() + u" where id = ?"_s, {id});
    }
    int rows(const QString &what) { return db().scalar(u"select count(*) from "_s + what).toInt(); }
    bool tablesExist()
    {
        return db().scalar(u"select count(*) from rdb$relations where rdb$relation_name starting with ?"_s,
                           {u"FOTOGRAFIA"_s})
                   .toInt() == 2;
    }

    /// The computer's form, made as the program makes it there (its folder is the executable's).
    ItemForm &open(Computer &computer)
    {
        computer.connection = cat_->connect();
        setApplicationFolder(computer.program.path());
        if (banknote_)
            computer.form = std::make_unique<TFnota>(*computer.connection);
        else
            computer.form = std::make_unique<TFmoeda>(*computer.connection);
        computer.form->show();
        return *computer.form;
    }
    static void click(ItemForm &form, const char *button)
    {
        auto *b = form.findChild<QPushButton *>(QLatin1String(button));
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void trigger(ItemForm &form, const char *action)
    {
        auto *a = form.findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    static PhotoView *view(ItemForm &form, const QString &column)
    {
        return form.findChild<PhotoView *>(column == QLatin1String("FOTO_FRENTE") ? u"Image2"_s : u"Image3"_s);
    }
    /// The colour of the whole picture shown, on average; invalid for an empty box.
    static QColor shownColour(ItemForm &form, const QString &column)
    {
        const QImage &picture = view(form, column)->picture();
        if (picture.isNull())
            return QColor();
        return picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    }
    static bool shows(ItemForm &form, const QString &column, QColor colour)
    {
        const QColor shown = shownColour(form, column);
        return colour.isValid() ? shown.isValid() && near(shown, colour) : !shown.isValid();
    }

    std::unique_ptr<test::TestCatalogue> cat_;
    std::unique_ptr<test::ScopedFakeMessages> boxes_;
    std::unique_ptr<QTemporaryDir> elsewhere_; // folders of no program: chosen pictures, old places
    std::unique_ptr<Computer> here_;
    std::unique_ptr<Computer> there_;
    bool banknote_ = false;
};

void TestItemPhotos::initTestCase_data()
{
    QTest::addColumn<bool>("banknote");
    QTest::newRow("moedas") << false;
    QTest::newRow("notas") << true;
}

void TestItemPhotos::init()
{
    QFETCH_GLOBAL(bool, banknote);
    banknote_ = banknote;
    cat_ = std::make_unique<test::TestCatalogue>();
    boxes_ = std::make_unique<test::ScopedFakeMessages>();
    elsewhere_ = std::make_unique<QTemporaryDir>();
    here_ = std::make_unique<Computer>();
    there_ = std::make_unique<Computer>();
    session() = Session{};
}

void TestItemPhotos::cleanup()
{
    here_.reset();
    there_.reset();
    boxes_.reset();
    cat_.reset();
    setApplicationFolder(QString());
}

// --- a stored path that names no file here --------------------------------------------------

void TestItemPhotos::foundWhereverTaken_data()
{
    // "@" stands for a folder of no program on this computer.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("path");   // as stored in the item
    QTest::addColumn<bool>("atPath");    // a green picture at the stored path
    QTest::addColumn<bool>("inStore");   // a red picture of the same name in the photo store
    QTest::addColumn<QString>("opened"); // what a double-click opens: "path", "store" or nothing
    QTest::addColumn<QColor>("shown");   // invalid: an empty box
    QTest::newRow("windows") << u"FOTO_FRENTE"_s << u"C:\\Programas\\Talerium\\imagens\\12%1.JPG"_s << false << true
                             << u"store"_s << QColor(Qt::red);
    QTest::newRow("moved folder") << u"FOTO_VERSO"_s << u"@/antiga/imagens/12%1.png"_s << false << true << u"store"_s
                                  << QColor(Qt::red);
    QTest::newRow("at its path") << u"FOTO_FRENTE"_s << u"@/fotos/12%1.png"_s << true << true << u"path"_s
                                 << QColor(Qt::green);
    QTest::newRow("nowhere") << u"FOTO_VERSO"_s << u"D:\\fotos\\12%1.jpg"_s << false << false << u"path"_s << QColor();
    QTest::newRow("a folder's path") << u"FOTO_FRENTE"_s << u"C:\\Programas\\Talerium\\imagens\\"_s << false << false
                                     << u"path"_s << QColor();
}

void TestItemPhotos::foundWhereverTaken()
{
    QFETCH(QString, column);
    QFETCH(QString, path);
    QFETCH(bool, atPath);
    QFETCH(bool, inStore);
    QFETCH(QString, opened);
    QFETCH(QColor, shown);
    path = path.replace(u'@', elsewhere_->path());
    if (path.contains(u"%1"_s))
        path = path.arg(sideCode(column));
    const QString name = path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
    const QString storeFile = here_->store() + u'/' + name;
    if (atPath)
        writePicture(path, Qt::green);
    if (inStore)
        writePicture(storeFile, Qt::red, QSize(30, 30));
    addItem(11); // without photos
    addItem(12);
    setPath(12, column, path);

    ItemForm &form = open(*here_);
    QVERIFY(view(form, column)->picture().isNull());
    click(form, "cxButton3"); // to item 12
    QCOMPARE(form.mainQuery().value(u"ID"_s).toInt(), 12);
    QVERIFY(shows(form, column, shown));
    click(form, "cxButton2"); // away and back: the box follows
    QVERIFY(view(form, column)->picture().isNull());
    click(form, "cxButton3");
    QVERIFY(shows(form, column, shown));

    QTest::mouseDClick(view(form, column), Qt::LeftButton);
    const QString expected = opened == QLatin1String("store") ? storeFile : path;
    QCOMPARE((*boxes_)->opened, QList<QUrl>{QUrl::fromLocalFile(expected)});

    // Showing changes nothing: neither the stored path nor the form's state.
    QCOMPARE(form.mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(form.mainQuery().value(column).toString(), path);
    QCOMPARE(stored(12, column).toString(), path);
    QCOMPARE((*boxes_)->requests.size(), 0);
}

// --- a second computer ----------------------------------------------------------------------

void TestItemPhotos::secondComputerSeesTheChosenPhoto_data()
{
    QTest::addColumn<bool>("older"); // a catalogue made before it kept photos
    QTest::newRow("new catalogue") << false;
    QTest::newRow("older catalogue") << true;
}

void TestItemPhotos::secondComputerSeesTheChosenPhoto()
{
    QFETCH(bool, older);
    if (older) {
        db().executeImmediate(u"drop table fotografia_nome"_s);
        db().executeImmediate(u"drop table fotografia"_s);
    }
    addItem(12);
    addItem(13);
    const QString camera = elsewhere_->filePath(u"camara/IMG_0042.JPG"_s);
    QDir().mkpath(QFileInfo(camera).path());
    QVERIFY(photoLike(QSize(3000, 2000), 3).save(camera, "jpeg", 92));

    ItemForm &a = open(*here_);
    ItemForm &b = open(*there_);
    QVERIFY(view(b, u"FOTO_FRENTE"_s)->picture().isNull());
    QCOMPARE(tablesExist(), !older); // looking never makes them

    // The first computer gives item 12 a front photo, then the very same picture as its back photo.
    (*boxes_)->fileName = camera;
    click(a, "cxButton6");
    trigger(a, "AbrirImagem1");
    trigger(a, "MenuItem11");
    click(a, "cxButton7");
    const QString front = a.mainQuery().value(u"FOTO_FRENTE"_s).toString();
    const QString back = a.mainQuery().value(u"FOTO_VERSO"_s).toString();
    QCOMPARE(front, here_->store() + u"/12"_s + sideCode(u"FOTO_FRENTE"_s) + u".JPG"_s);
    QCOMPARE(stored(12, u"FOTO_FRENTE"_s).toString(), front);
    QVERIFY(tablesExist());
    QCOMPARE(rows(u"fotografia"_s), 1); // one picture, under two names
    QCOMPARE(rows(u"fotografia_nome"_s), 2);
    // Its display copy: sharp on a full-HD screen, of bounded size; the original stays as it was.
    const QByteArray copy = db().scalar(u"select imagem from fotografia"_s).toByteArray();
    QVERIFY2(copy.size() <= DisplayCopy::kMaxBytes, qPrintable(QString::number(copy.size())));
    QCOMPARE(QImage::fromData(copy).size(), QSize(1920, 1280));
    QCOMPARE(QFileInfo(front).size(), QFileInfo(camera).size());
    const QColor photo = shownColour(a, u"FOTO_FRENTE"_s);
    QVERIFY(photo.isValid());

    // The first computer's files are not on the second one.
    QVERIFY(QDir(here_->program.path()).rename(u"imagens"_s, u"imagens-noutro-computador"_s));
    click(b, "cxButton3");
    click(b, "cxButton2"); // back on item 12, read again
    QCOMPARE(b.mainQuery().value(u"FOTO_FRENTE"_s).toString(), front);
    for (const QString &column : {u"FOTO_FRENTE"_s, u"FOTO_VERSO"_s}) {
        QVERIFY2(shows(b, column, photo), qPrintable(column));
    }
    // Brought into the second computer's photo store, under the names the item stores.
    const QString broughtFront = there_->store() + u"/12"_s + sideCode(u"FOTO_FRENTE"_s) + u".JPG"_s;
    QVERIFY(QFileInfo::exists(broughtFront));
    QVERIFY(QFileInfo::exists(there_->store() + u'/' + QFileInfo(back).fileName()));
    QTest::mouseDClick(view(b, u"FOTO_FRENTE"_s), Qt::LeftButton);
    QCOMPARE((*boxes_)->opened, QList<QUrl>{QUrl::fromLocalFile(broughtFront)});
    QCOMPARE(b.mainQuery().state(), Dataset::State::Browse);
    QCOMPARE(stored(12, u"FOTO_FRENTE"_s).toString(), front);

    // From then on the second computer looks no further than its own photo store.
    db().execute(u"delete from fotografia_nome"_s);
    click(b, "cxButton3");
    click(b, "cxButton2");
    QVERIFY(!view(b, u"FOTO_FRENTE"_s)->picture().isNull());
    QCOMPARE((*boxes_)->requests.size(), 0);
}

// --- the display copy -----------------------------------------------------------------------

void TestItemPhotos::displayCopies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size"); // the copy's; empty for no copy
    QTest::addColumn<int>("quality");
    QTest::newRow("camera photo") << u"camera"_s << QSize(1920, 1440) << DisplayCopy::kQuality;
    QTest::newRow("small, kept as it is") << u"small"_s << QSize(300, 200) << 0;
    QTest::newRow("turned by the camera") << u"turned"_s << QSize(600, 1000) << DisplayCopy::kQuality;
    QTest::newRow("transparent") << u"transparent"_s << QSize(1920, 960) << DisplayCopy::kQuality;
    QTest::newRow("fine detail") << u"detail"_s << QSize() << DisplayCopy::kDetailQuality;
    QTest::newRow("no picture") << u"junk"_s << QSize() << 0;
}

void TestItemPhotos::displayCopies()
{
    QFETCH_GLOBAL(bool, banknote);
    if (banknote)
        QSKIP("the same copy for both kinds");
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, quality);
    QString file = elsewhere_->filePath(kind);
    if (kind == QLatin1String("camera")) {
        file += u".jpg"_s;
        QVERIFY(photoLike(QSize(4000, 3000), 3).save(file, "jpeg", 92)); // 12 megapixels
    } else if (kind == QLatin1String("small")) {
        file += u".png"_s;
        QVERIFY(photoLike(QSize(300, 200), 3).save(file, "png"));
    } else if (kind == QLatin1String("turned")) {
        file += u".jpg"_s;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && photoLike(QSize(1000, 600), 0).save(&buffer, "jpeg"));
        QFile turned(file);
        QVERIFY(turned.open(QIODevice::WriteOnly));
        turned.write(withOrientation(jpeg, 6));
        turned.close();
        QCOMPARE(QImageReader(file).transformation(), QImageIOHandler::TransformationRotate90);
    } else if (kind == QLatin1String("transparent")) {
        file += u".png"_s;
        QImage image(QSize(2400, 1200), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(600, 300, 1200, 600), Qt::blue);
        QVERIFY(image.save(file, "png"));
    } else if (kind == QLatin1String("detail")) {
        file += u".jpg"_s;
        QVERIFY(photoLike(QSize(4000, 3000), 40).save(file, "jpeg", 95));
    } else {
        QFile junk(file + u".jpg"_s);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no picture at all");
        file = junk.fileName();
    }

    const DisplayCopy copy = DisplayCopy::of(file);
    QCOMPARE(copy.quality, quality);
    if (kind == QLatin1String("junk")) {
        QVERIFY(copy.bytes.isEmpty());
        return;
    }
    QVERIFY2(copy.bytes.size() <= DisplayCopy::kMaxBytes, qPrintable(QString::number(copy.bytes.size())));
    QBuffer buffer;
    buffer.setData(copy.bytes);
    QImageReader reader(&buffer);
    const QImage shown = reader.read();
    QCOMPARE(shown.size(), copy.size);
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone); // upright as it is
    if (kind == QLatin1String("detail")) {
        // Fewer pixels rather than blocks, but no fewer than half.
        QVERIFY(copy.size.width() < DisplayCopy::kLongestSide);
        QVERIFY(copy.size.width() >= DisplayCopy::kLongestSide / 2);
        QCOMPARE(copy.size.width() * 3, copy.size.height() * 4);
        return;
    }
    QCOMPARE(copy.size, size);
    if (kind == QLatin1String("small")) {
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.bytes, original.readAll());
    }
    if (kind == QLatin1String("transparent")) {
        QVERIFY(copy.bytes.startsWith("\xff\xd8")); // JPEG, which has no transparency
        QVERIFY(near(shown.pixelColor(5, 5), Qt::white));
        QVERIFY(near(shown.pixelColor(960, 480), Qt::blue));
    }
}

QTEST_MAIN(TestItemPhotos)
#include "tst_itemphotos.moc"

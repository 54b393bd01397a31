// Photos that travel with the catalogue: the size of the display copies it keeps, and the coin
// form moving through coins whose photos are not at their stored paths, on a catalogue reached
// through a Firebird server of the benchmark's own (127.0.0.1, a free port, a private root).
//
// The step to the next coin (">" clicked, the form settled) is timed over four runs of coins:
//   plain       coins without photos, the reference;
//   nowhere     two stored paths found nowhere: two look-ups in the catalogue a step;
//   first look  both photos only in the catalogue: read, written into the photo store, shown;
//   local       the same coins again, their photos now found in the photo store.
//
//   bench_photos [--coins 100000] [--steps 200] [PICTURE...]
// The pictures (default: made up, photo-like, 12 megapixels) become the catalogue's display copies.

#include "benchsupport.h"
#include "coincatalogue.h"

#include "data/catalogue/catalogue.h"
#include "data/photos/cataloguephotos.h"
#include "records/Umoeda.h"
#include "records/displaycopy.h"
#include "records/photobox.h"
#include "tests/support/ownserver.h"
#include "ui/formkit/messages.h"
#include "ui/formkit/serverwait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>

using namespace tal;
using namespace tal::bench;

namespace {

/// Answers every box with OK and keeps its text: a box during a timed step is a failure.
class QuietMessages : public Messages {
public:
    QStringList shown;
    QMessageBox::StandardButton ask(QWidget *, const MessageRequest &request) override
    {
        shown << request.text;
        return QMessageBox::Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    void openWithDesktop(const QUrl &) override {}
};

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("check failed: ") + what);
}

/// A made-up camera photo: soft light, coins with edges, a sensor's grain.
void writeCameraPhoto(const QString &path, int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor(60, 70, 90));
    light.setColorAt(1, QColor(230, 220, 200));
    p.fillRect(image.rect(), light);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random{quint32(seed)};
    for (int i = 0; i < 40; ++i) {
        QRadialGradient metal(QPointF(random.bounded(4000), random.bounded(3000)), 400);
        metal.setColorAt(0, QColor(230, 200, 120));
        metal.setColorAt(1, QColor(120, 90, 40));
        p.setBrush(metal);
        p.setPen(QPen(QColor(70, 50, 20), 8));
        const int r = random.bounded(150, 500);
        p.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)), r, r);
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = int(random.bounded(7)) - 3;
            line[x] = qRgb(std::clamp(qRed(line[x]) + d, 0, 255), std::clamp(qGreen(line[x]) + d, 0, 255),
                           std::clamp(qBlue(line[x]) + d, 0, 255));
        }
    }
    if (!image.save(path, "jpeg", 92))
        throw std::runtime_error("cannot write the made-up photos (JPEG support missing?)");
}

/// The display copies of the pictures: one table line each, the copies kept for the catalogue.
std::vector<DisplayCopy> displayCopies(const QStringList &pictures, std::vector<Line> &lines)
{
    std::vector<DisplayCopy> copies;
    for (const QString &file : pictures) {
        const QSize size = QImageReader(file).size();
        DisplayCopy copy;
        const double ms = timeMs([&] { copy = DisplayCopy::of(file); });
        check(!copy.bytes.isEmpty(), "every picture has a display copy");
        lines.push_back({QStringLiteral("%1 (%2x%3, %4)")
                             .arg(QFileInfo(file).fileName())
                             .arg(size.width())
                             .arg(size.height())
                             .arg(formatKb(double(QFileInfo(file).size()) / 1024.0)),
                         QStringLiteral("%1x%2 q%3 %4 in %5")
                             .arg(copy.size.width())
                             .arg(copy.size.height())
                             .arg(copy.quality)
                             .arg(formatKb(double(copy.bytes.size()) / 1024.0), formatMs(ms)),
                         QString(), QStringLiteral("<= 250 KB"), verdict(copy.bytes.size() <= DisplayCopy::kMaxBytes)});
        copies.push_back(std::move(copy));
    }
    return copies;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool photosShown(QWidget &form)
{
    auto *front = form.findChild<PhotoView *>(QStringLiteral("Image2"));
    auto *back = form.findChild<PhotoView *>(QStringLiteral("Image3"));
    return !front->picture().isNull() && !back->picture().isNull();
}

/// Time of the form's photo step in the move just made (its after-scroll rule, which runs first).
double photoMs = 0;

/// Steps from coin `first` through `steps` coins with ">": the steps' times, and their photo steps'.
std::pair<Samples, Samples> stepThrough(TFmoeda &form, int first, int steps, bool photos)
{
    check(form.Qmoeda().locate(first), "the first coin of the run is found");
    settle();
    auto *next = form.findChild<QAbstractButton *>(QStringLiteral("cxButton3"));
    Samples samples, photoSteps;
    for (int i = 0; i < steps; ++i) {
        samples.add(timeMs([&] {
            next->click();
            settle();
        }));
        photoSteps.add(photoMs);
        check(form.Qmoeda().value(QStringLiteral("ID")).toInt() == first + i + 1, "the form stands on the next coin");
        check(photosShown(form) == photos, "the photos are shown exactly where they can be found");
    }
    return {samples, photoSteps};
}

int run(const QStringList &arguments)
{
    const int coins = optionValue(arguments, QStringLiteral("--coins"), QStringLiteral("100000")).toInt();
    const int steps = optionValue(arguments, QStringLiteral("--steps"), QStringLiteral("200")).toInt();
    check(coins >= 3 * steps + 4, "enough coins for the runs");
    QStringList pictures;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String("--")))
            ++i;
        else
            pictures << arguments[i];
    }
    QTemporaryDir work;
    if (pictures.isEmpty()) {
        for (int i = 0; i < 4; ++i) {
            pictures << work.filePath(QStringLiteral("camara%1.jpg").arg(i));
            writeCameraPhoto(pictures.back(), i);
        }
    }
    std::vector<Line> copyLines;
    const std::vector<DisplayCopy> copies = displayCopies(pictures, copyLines);
    printTable(QStringLiteral("Display copies kept in the catalogue"), copyLines);

    test::OwnServer server;
    check(server.isRunning(), "the benchmark's own Firebird server runs (scripts/install --server)");
    server.makeDefaultAccount();
    const QString path = server.database(QStringLiteral("fotografias.fdb"));
    std::cerr << "filling " << coins << " coins..." << std::endl;
    catalogue::createWithSchema(path, server.credentials());
    fillCoins(path, coins, QString());

    // Runs of `steps` steps: plain from coin 1, nowhere from steps + 2, in the catalogue from 2 steps + 3.
    const int nowhere = steps + 2;
    const int kept = 2 * steps + 3;
    db::Connection setup;
    setup.setDatabase(path);
    setup.execute(QStringLiteral("update moeda set foto_frente = iif(id < ?, null, ? || id || 'MF.jpg'), "
                                 "foto_verso = iif(id < ?, null, ? || id || 'MV.jpg')"),
                  {nowhere, QStringLiteral("C:\\Programas\\Talerium\\imagens\\"), nowhere,
                   QStringLiteral("C:\\Programas\\Talerium\\imagens\\")});
    photos::CataloguePhotos catalogue(setup);
    for (size_t i = 0; i < copies.size(); ++i)
        catalogue.keep(QStringLiteral("modelo%1.jpg").arg(i), QString::number(i).rightJustified(64, u'0'),
                       copies[i].bytes);
    // Every coin from the third run on has its names linked, as a catalogue at scale would.
    setup.execute(QStringLiteral("execute block (first_id integer = ?, pictures integer = ?) as "
                                 "declare id integer; declare pic char(64); begin "
                                 "for select id from moeda where id >= :first_id into :id do begin "
                                 "pic = lpad(mod(:id, :pictures), 64, '0'); "
                                 "insert into fotografia_nome (nome, sha256) values (:id || 'MF.jpg', :pic); "
                                 "insert into fotografia_nome (nome, sha256) values (:id || 'MV.jpg', :pic); "
                                 "end end"),
                  {kept, int(copies.size())});
    setup.disconnect();

    auto quiet = std::make_unique<QuietMessages>();
    QuietMessages &messages = *quiet;
    setMessages(std::move(quiet));
    QTemporaryDir program;
    setApplicationFolder(program.path());
    db::Connection connection;
    connection.setDatabase(path);
    installServerWait(connection, nullptr); // calls go through the worker thread, as in the program
    connection.connect();
    TFmoeda form(connection);
    // Markers around the form's photo step: the form added its own after-scroll rule when it was
    // built, and adds the history's when it opens its queries, after this one.
    Clock::time_point scrollStart;
    form.Qmoeda().addBeforeScroll([&](Dataset &) { scrollStart = Clock::now(); });
    form.Qmoeda().addAfterScroll([&](Dataset &) { photoMs = msSince(scrollStart); });
    form.show();
    settle();

    const auto plain = stepThrough(form, 1, steps, false);
    const auto missing = stepThrough(form, nowhere, steps, false);
    const auto first = stepThrough(form, kept, steps, true);
    const auto local = stepThrough(form, kept, steps, true);
    check(messages.shown.isEmpty(), "no box was shown");
    check(QFileInfo::exists(program.filePath(QStringLiteral("imagens/%1MF.jpg").arg(kept + 1))),
          "the catalogue's copy was written into the photo store");

    const auto line = [&](const QString &what, const std::pair<Samples, Samples> &s, bool target) {
        return Line{what,
                    formatMs(s.first.median()) + QStringLiteral(" (p90 ") + formatMs(s.first.p90()) +
                        QStringLiteral("; photos ") + formatMs(s.second.median()) + QLatin1Char(')'),
                    QString(), target ? QStringLiteral("<= 10 ms") : QString(),
                    target ? verdict(s.first.median() <= 10.0) : QString()};
    };
    printTable(QStringLiteral("Next coin over a server, %1 coins, median of %2 steps (load %3)")
                   .arg(coins)
                   .arg(steps)
                   .arg(loadAverage()),
               {line(QStringLiteral("plain: no photos"), plain, false),
                line(QStringLiteral("nowhere: two look-ups in the catalogue"), missing, true),
                line(QStringLiteral("first look: both photos read from the catalogue"), first, true),
                line(QStringLiteral("local: both photos in the photo store"), local, true)});
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures need a GUI application; the benchmark never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::cout << "usage: bench_photos [--coins 100000] [--steps 200] [PICTURE...]\n"
                     "The display copies a catalogue keeps of PICTURE (default: made-up 12-megapixel photos),\n"
                     "and the coin form's next-coin step with photos found nowhere, only in the catalogue\n"
                     "and in the photo store, over a Firebird server of its own.\n";
        return 0;
    }
    // Its options are its own (--coins, --steps, pictures), so the shared checks of --sizes/--dir do not apply.
    return benchMain(arguments.mid(0, 1), QStringLiteral("Photos kept in the catalogue."), {},
                     [&] { return run(arguments); });
}

// The coin form's data against the raw client-library fetch of its main statement: a catalogue
// of coins with three history rows each and personal codes, moved through as the coin form does
// (next coin, its history read again, its two photos loaded and scaled), and saved with the
// personal-number rule. The raw fetch and the dataset run in fresh child processes, so each peak
// memory is its own.
//
//   bench_coins [--sizes 1000000] [--dir FOLDER]

#include "benchsupport.h"
#include "coincatalogue.h"
#ifdef TALERIUM_BENCH_FORM
#include "coinformbench.h"
#endif

#include "data/catalogue/catalogue.h"
#include "data/db/dataset.h"
#include "data/db/fbclient.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <iostream>
#include <random>

using namespace tal;
using namespace tal::bench;

namespace {

// The raw full fetch that every ratio in the table is measured against; its plan is printed with
// the others.
const QString kRawSelect = QStringLiteral("Select * from moeda order by id");
// The detail statement, taking one parameter: the current coin's ID matched against cod_moeda.
const QString kHistorySelect = QStringLiteral("Select * from historico_moeda where cod_moeda=? order by id");
// The personal-number rule's query, highest number among coins sharing the given code; the rule
// stores this plus one.
const QString kPersonalNumber = QStringLiteral("select max(num_cod_pessoal) from moeda where cod_pessoal = ?");
/// A photo-like picture: a shaded disc with some texture, so JPEG has real work to do.
void writePhoto(const QString &path, int seed)
{
    // 600x600, to match the "photo files (600x600 JPEG)" line of the table.
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(260, 240), 280);
    g.setColorAt(0, QColor(220, 200, 140));
    g.setColorAt(1, QColor(120, 95, 40));
    p.setBrush(g);
    p.setPen(QPen(QColor(90, 70, 30), 6));
    p.drawEllipse(QPointF(300, 300), 270, 270);
    // The seed makes each file's texture different but repeatable; measure passes k*2 for the
    // front and k*2+1 for the back, so no two files share one.
    std::mt19937 random{static_cast<unsigned>(seed)};
    std::uniform_int_distribution<int> at(60, 540);
    for (int i = 0; i < 4000; ++i) {
        p.setPen(QColor(100 + i % 120, 80 + i % 90, 40));
        p.drawPoint(at(random), at(random));
    }
    p.setPen(QPen(QColor(60, 45, 20), 3));
    p.setFont(QFont(QStringLiteral("Sans"), 48));
    p.drawText(QRect(100, 240, 400, 120), Qt::AlignCenter, QStringLiteral("100"));
    p.end();
    // Throwing stops the run, rather than letting later steps measure photos that do not exist.
    if (!image.save(path, "JPEG", 85))
        throw std::runtime_error("cannot write the photo files (JPEG support missing?)");
}

// The statements whose plans the raw phase explains and the table prints afterwards as plan.0,
// plan.1 and so on.
QStringList explainedStatements()
{
    return {kRawSelect,
            QStringLiteral("select first 1 * from moeda order by ID"),
            QStringLiteral("select first 1 * from moeda where ID > ? order by ID"),
            QStringLiteral("select first 1 * from moeda where ID = ?"),
            kHistorySelect,
            kPersonalNumber,
            QStringLiteral("select count(*) from moeda")};
}

// Throws with the description, so a phase ends at its first failed expectation instead of
// reporting times for wrong behaviour.
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("check failed: ") + what);
}

// --- the coin form's data, at the dataset level ---------------------------------------------

/// What the coin form does with its data, without its screen: the main dataset over moeda, the
/// history as its detail, the photo display step and the personal-number rule. Each step's last
/// duration is kept.
class CoinData {
public:
    // Before-post rules run in the order added, so rulesDone_ is stamped after the personal-number
    // rule. writeMs then spans only the update, commit and re-read. After a scroll, the photos
    // load first and mark_ is stamped after them.
    CoinData(db::Connection &connection)
        : connection_(connection), coins_(connection, QStringLiteral("moeda"), QStringLiteral("ID")),
          history_(connection, QStringLiteral("historico_moeda"), QStringLiteral("ID"))
    {
        coins_.addBeforePost([this](Dataset &d) { personalNumber(d); });
        // Markers around the write: after the rules, and after the commit and the re-read by key.
        coins_.addBeforePost([this](Dataset &) { rulesDone_ = Clock::now(); });
        coins_.addAfterPost([this](Dataset &) { writeMs = msSince(rulesDone_); });
        coins_.addAfterScroll([this](Dataset &d) { photoMs = timeMs([&] { showPhotos(d); }); });
        coins_.addAfterScroll([this](Dataset &) { mark_ = Clock::now(); });
    }

    void open()
    {
        // openTable lands on the first coin and fires the scroll rules, so this time includes the
        // photo step.
        openTableMs = timeMs([&] { coins_.openTable(); });
        openHistoryMs = timeMs([&] { history_.openDetail(coins_, QStringLiteral("ID"), kHistorySelect); });
        // Rules run in the order they were added: this one follows the detail's re-read.
        coins_.addAfterScroll([this](Dataset &) { historyMs = msSince(mark_); });
    }

    Dataset &coins() { return coins_; }
    Dataset &history() { return history_; }
    // Both sides must have decoded; a missing path or file leaves an image null.
    bool photosShown() const { return !front_.isNull() && !back_.isNull(); }

    double openTableMs = 0; ///< the first coin, with the photo display step
    double openHistoryMs = 0;
    double photoMs = 0;
    double historyMs = 0;
    // Set only when the rule runs; datasetPhase zeroes it before each save so a skipped rule reads
    // as 0.
    double ruleMs = 0;
    double writeMs = 0; ///< the last save's update, commit and re-read by key

private:
    // Read from the file every time, as the form does (a QPixmap load would come from Qt's cache).
    QImage load(const QString &path) const
    {
        // An empty or missing path gives a null image rather than an error, as a coin without
        // photos would.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return {};
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        // Decodes at full size and then scales to fit 132x132 with the aspect ratio kept: a
        // 600x600 photo becomes 132x132.
        return picture.isNull() ? picture : picture.scaled(132, 132, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void showPhotos(Dataset &d)
    {
        front_ = load(d.value(QStringLiteral("FOTO_FRENTE")).toString());
        back_ = load(d.value(QStringLiteral("FOTO_VERSO")).toString());
    }

    // The personal number: one more than the highest number among the saved coins of the code.
    void personalNumber(Dataset &d)
    {
        const QVariant code = d.value(QStringLiteral("COD_PESSOAL"));
        bool run = false;
        // On insert, the rule runs whenever a code is given. On edit, it runs only when the code
        // changed in null-ness or text and is non-empty: "3" to "4" runs, "3" to "3" does not. Any
        // other state skips it.
        if (d.state() == Dataset::State::Insert) {
            run = !code.toString().isEmpty();
        } else if (d.state() == Dataset::State::Edit) {
            const QVariant old = d.oldValue(QStringLiteral("COD_PESSOAL"));
            const bool same = old.isNull() == code.isNull() && (old.isNull() || old.toString() == code.toString());
            run = !same && !code.toString().isEmpty();
        }
        if (!run)
            return;
        ruleMs = timeMs([&] {
            // For example, a highest saved number of 17 for the code stores 18 in NUM_COD_PESSOAL
            // before the write.
            const QVariant highest = connection_.scalar(kPersonalNumber, {code.toString()});
            d.setValue(QStringLiteral("NUM_COD_PESSOAL"), highest.toInt() + 1);
        });
    }

    db::Connection &connection_;
    Dataset coins_;
    Dataset history_;
    QImage front_;
    QImage back_;
    Clock::time_point mark_;
    Clock::time_point rulesDone_;
};

void checkHistory(CoinData &data)
{
    // The detail must hold exactly kHistoryPerCoin rows, each linked by COD_MOEDA to the current
    // coin's ID.
    const int coin = data.coins().value(QStringLiteral("ID")).toInt();
    const int link = data.history().fieldIndex(QStringLiteral("COD_MOEDA"));
    bool ok = data.history().rowCount() == kHistoryPerCoin;
    // ok is part of the loop condition, so the walk stops at the first row linked to another coin.
    for (int i = 0; ok && i < data.history().rowCount(); ++i)
        ok = data.history().rowAt(i).value(link).toInt() == coin;
    check(ok, "the history shows the current coin's rows");
    check(data.photosShown(), "both photos are shown");
}

void datasetPhase(const QString &path, int n, Report &report)
{
    db::Connection connection;
    connection.setDatabase(path);
    // The attachment is timed alone, and memory is read right after it as the baseline before any
    // data is opened.
    report.put(QStringLiteral("ds.attach_ms"), timeMs([&] { connection.connect(); }));
    report.put(QStringLiteral("ds.rss_attached_kb"), currentRssKb());

    CoinData data(connection);
    data.open();
    check(data.coins().value(QStringLiteral("ID")).toInt() == 1, "open stands on the first coin");
    checkHistory(data);

    // Each of the five reopenings has its own new connection, so every sample opens on a fresh
    // attachment; data's own open is not among them.
    Samples open;
    for (int r = 0; r < 5; ++r) {
        db::Connection other;
        other.setDatabase(path);
        other.connect();
        CoinData d(other);
        open.add(timeMs([&] { d.open(); }));
        check(d.coins().value(QStringLiteral("ID")).toInt() == 1, "reopen stands on the first coin");
    }
    report.put(QStringLiteral("ds.open"), open);

    // At most 500 steps, never past the last coin: n = 1000 gives 500, and n = 1 gives none.
    const int steps = std::min(500, n - 1);
    Samples next, nextHistory, nextPhotos;
    for (int i = 0; i < steps; ++i) {
        next.add(timeMs([&] { data.coins().next(); }));
        // next() fires the scroll rules, so historyMs and photoMs here are the parts of the step
        // just timed.
        nextHistory.add(data.historyMs);
        nextPhotos.add(data.photoMs);
        checkHistory(data);
    }
    // Starting at ID 1, after steps moves the coin is 1 + steps, which holds only if IDs are
    // consecutive from 1.
    check(data.coins().value(QStringLiteral("ID")).toInt() == 1 + steps, "next walks the coins in order");
    report.put(QStringLiteral("ds.next"), next);
    report.put(QStringLiteral("ds.next_history"), nextHistory);
    report.put(QStringLiteral("ds.next_photos"), nextPhotos);

    // The same step with each photo decoded straight at the box's size, for comparison.
    Samples scaledDecode;
    for (int i = 0; i < 100; ++i) {
        // k cycles through 1..kCodes; the files are looked up in the folder of the current coin's
        // front photo, by the names measure wrote.
        const int k = i % kCodes + 1;
        scaledDecode.add(timeMs([&] {
            for (const QString &side : {QStringLiteral("MF"), QStringLiteral("MV")}) {
                const QString file = QFileInfo(data.coins().value(QStringLiteral("FOTO_FRENTE")).toString())
                                         .dir()
                                         .filePath(QString::number(k) + side + QStringLiteral(".jpg"));
                QImageReader reader(file);
                reader.setAutoTransform(true);
                // setScaledSize asks the decoder for the small size directly, instead of decoding
                // 600x600 and then scaling to 132x132.
                reader.setScaledSize(reader.size().scaled(132, 132, Qt::KeepAspectRatio));
                check(!reader.read().isNull(), "a photo decoded at the box's size");
            }
        }));
    }
    report.put(QStringLiteral("ds.photos_scaled_decode"), scaledDecode);

    // From the last coin, up to 200 steps back: with n = 1000000 the walk ends on ID 999800.
    data.coins().last();
    Samples prior;
    for (int i = 0; i < std::min(200, n - 1); ++i)
        prior.add(timeMs([&] { data.coins().prior(); }));
    check(data.coins().value(QStringLiteral("ID")).toInt() == n - std::min(200, n - 1), "prior walks back");
    report.put(QStringLiteral("ds.prior"), prior);

    // A fixed seed, so each run locates and saves the same keys, drawn from 1..n.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> anyKey(1, n);
    Samples locate;
    for (int i = 0; i < 100; ++i) {
        const int key = anyKey(random);
        bool found = false;
        // found is captured inside the timing and checked outside it, so the check costs nothing
        // in the sample.
        locate.add(timeMs([&] { found = data.coins().locate(key); }));
        check(found && data.coins().value(QStringLiteral("ID")).toInt() == key, "locate finds the coin");
        checkHistory(data);
    }
    report.put(QStringLiteral("ds.locate"), locate);

    // A save that gives the coin another personal code, so the personal-number rule has work.
    Samples save, rule, write;
    for (int i = 0; i < 50; ++i) {
        const int key = anyKey(random);
        check(data.coins().locate(key), "locate before save");
        // The code's number becomes code mod kCodes + 1, the next code in the cycle with the last
        // wrapping to 1, so the code always changes and the rule always runs.
        const int code = (data.coins().value(QStringLiteral("COD_PESSOAL")).toString().toInt() % kCodes) + 1;
        // Read before the edit, so it is the highest number of the target code without this coin.
        const QVariant expected = connection.scalar(kPersonalNumber, {QString::number(code)}).toInt() + 1; // not timed
        data.ruleMs = 0;
        save.add(timeMs([&] {
            data.coins().edit();
            data.coins().setValue(QStringLiteral("COD_PESSOAL"), QString::number(code));
            data.coins().post();
        }));
        rule.add(data.ruleMs);
        write.add(data.writeMs);
        // After post, the dataset must be back in Browse on the same coin, with the new code and a
        // number one above the earlier highest.
        check(data.coins().state() == Dataset::State::Browse &&
                  data.coins().value(QStringLiteral("ID")).toInt() == key &&
                  data.coins().value(QStringLiteral("COD_PESSOAL")).toString() == QString::number(code) &&
                  data.coins().value(QStringLiteral("NUM_COD_PESSOAL")).toInt() == expected.toInt(),
              "save numbers the coin and relocates to it");
        checkHistory(data);
    }
    report.put(QStringLiteral("ds.save"), save);
    report.put(QStringLiteral("ds.save_rule"), rule);
    report.put(QStringLiteral("ds.save_write"), write);

    Samples count;
    int counted = 0;
    // Three timings of the count; the last must equal n exactly.
    for (int i = 0; i < 3; ++i)
        count.add(timeMs([&] { counted = data.coins().recordCount(); }));
    check(counted == n, "recordCount is exact");
    report.put(QStringLiteral("ds.count"), count);

    // The peak of this whole child process, which ran only this phase.
    report.put(QStringLiteral("ds.peak_kb"), peakRssKb());
}

/// Attach and open the coin data, nothing else: the opening of the form in a fresh process.
void coldOpenPhase(const QString &path, Report &report)
{
    db::Connection connection;
    connection.setDatabase(path);
    connection.connect();
    CoinData data(connection);
    report.put(QStringLiteral("cold.open_ms"), timeMs([&] { data.open(); }));
    report.put(QStringLiteral("cold.photos_ms"), data.photoMs);
    // The photo step runs inside openTable's scroll, so subtracting it leaves the coin's own
    // fetch.
    report.put(QStringLiteral("cold.coin_ms"), data.openTableMs - data.photoMs);
    report.put(QStringLiteral("cold.history_ms"), data.openHistoryMs);
    check(data.coins().value(QStringLiteral("ID")).toInt() == 1, "open stands on the first coin");
    checkHistory(data);
}

// --- the run -------------------------------------------------------------------------------

/// Adds the lines of one measured level (the dataset, or the form) to a table, with targets.
void addLevel(const QString &level, const QString &prefix, const Figures &f, const Samples &coldOpen, int n,
              double rawMs, double coldRawMs, double rawKb, std::vector<Line> &lines, std::vector<Verdict> &verdicts)
{
    // Targets apply only at 1000000 coins (big) and at exactly 1000 (small); at any other size,
    // lines carry figures but no verdict.
    const bool big = n >= 1000000;
    const bool small = n == 1000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString within20 = QStringLiteral("<= 1.2x raw fetch");
    // Stores the target text and verdict on the line and adds the same outcome, labelled with N
    // and the operation, to the run's verdict list.
    auto target = [&](Line &l, const QString &text, bool pass) {
        l.target = text;
        l.verdict = verdict(pass);
        verdicts.push_back({QStringLiteral("N=%1 %2 %3").arg(n).arg(l.operation, text), pass});
    };
    auto timed = [&](const QString &name, const QString &key, const QString &targetText, double limit) {
        // A key missing from this level's figures means no line at all; for example, next_paint
        // comes only from the form's phase.
        if (!f.has(key + QStringLiteral(".median")))
            return;
        const double v = f.num(key + QStringLiteral(".median"));
        Line l{level + QStringLiteral(": ") + name,
               formatMs(v) + QStringLiteral(" (p90 ") + formatMs(f.num(key + QStringLiteral(".p90"))) +
                   QStringLiteral(")"),
               formatRatio(v, rawMs), QString(), QString()};
        // A NaN limit means no target: the line shows time and ratio only.
        if (!std::isnan(limit))
            target(l, targetText, v <= limit);
        lines.push_back(l);
    };
    auto info = [&](const QString &name, const QString &value) {
        lines.push_back({level + QStringLiteral(": ") + name, value, QString(), QString(), QString()});
    };

    info(QStringLiteral("attach"), formatMs(f.num(prefix + QStringLiteral("attach_ms"))));
    if (f.has(prefix + QStringLiteral("create_ms")))
        info(QStringLiteral("create the form"), formatMs(f.num(prefix + QStringLiteral("create_ms"))));
    {
        const double v = coldOpen.median();
        Line l{level + QStringLiteral(": open, fresh process (median of %1)").arg(coldOpen.count()),
               formatMs(v) + QStringLiteral(" (p90 ") + formatMs(coldOpen.p90()) + QStringLiteral(")"),
               formatRatio(v, coldRawMs) + QStringLiteral(" of fresh raw"), QString(), QString()};
        // With a fresh raw fetch of 4000 ms, for example, a big catalogue's fresh open must take
        // at most 400 ms.
        if (big)
            target(l, QStringLiteral("<= 0.1x fresh raw fetch"), v <= coldRawMs / 10);
        else if (small)
            target(l, QStringLiteral("<= 1.2x fresh raw fetch"), v <= 1.2 * coldRawMs);
        lines.push_back(l);
    }
    timed(QStringLiteral("open (fresh attachment)"), prefix + QStringLiteral("open"),
          big ? QStringLiteral("<= 0.1x raw fetch") : within20,
          big     ? rawMs / 10
          : small ? 1.2 * rawMs
                  : nan);
    // At the big size, a step has a fixed limit of 10 ms instead of a ratio to the full fetch.
    timed(QStringLiteral("next, with history and photos"), prefix + QStringLiteral("next"),
          big ? QStringLiteral("<= 10 ms") : within20,
          big     ? 10.0
          : small ? 1.2 * rawMs
                  : nan);
    // Breakdown lines without targets: their times are the parts that make up the next step above.
    timed(QStringLiteral("  of which history re-read"), prefix + QStringLiteral("next_history"), QString(), nan);
    timed(QStringLiteral("  of which photo display step"), prefix + QStringLiteral("next_photos"), QString(), nan);
    timed(QStringLiteral("  of which repaint (event loop)"), prefix + QStringLiteral("next_paint"), QString(), nan);
    timed(QStringLiteral("  (photo step, decoded at box size instead)"),
          prefix + QStringLiteral("photos_scaled_decode"), QString(), nan);
    timed(QStringLiteral("prior"), prefix + QStringLiteral("prior"), within20, small ? 1.2 * rawMs : nan);
    timed(QStringLiteral("locate random coin"), prefix + QStringLiteral("locate"), within20, small ? 1.2 * rawMs : nan);
    timed(QStringLiteral("save with personal number + relocation"), prefix + QStringLiteral("save"),
          big ? QStringLiteral("<= 50 ms") : within20,
          big     ? 50.0
          : small ? 1.2 * rawMs
                  : nan);
    timed(QStringLiteral("  of which personal-number query"), prefix + QStringLiteral("save_rule"), QString(), nan);
    timed(QStringLiteral("  of which update, commit, re-read by key"), prefix + QStringLiteral("save_write"), QString(),
          nan);
    timed(QStringLiteral("recordCount"), prefix + QStringLiteral("count"), within20, small ? 1.2 * rawMs : nan);
    info(QStringLiteral("memory after attach (VmRSS)"), formatKb(f.num(prefix + QStringLiteral("rss_attached_kb"))));
    {
        const double peak = f.num(prefix + QStringLiteral("peak_kb"));
        Line l{level + QStringLiteral(": peak memory (VmHWM)"), formatKb(peak),
               formatRatio(peak, rawKb) + QStringLiteral(" of raw size"), QString(), QString()};
        // For example, a raw result of 800000 KB allows a peak below 400000 KB.
        if (big)
            target(l, QStringLiteral("< 0.5x raw result size"), peak < rawKb / 2);
        lines.push_back(l);
    }
}

std::vector<Verdict> measure(const QString &folder, int n)
{
    QTextStream out(stdout);
    // One catalogue file per size, deleted before it is rebuilt and again once the children are
    // done; the photos stay.
    const QString path = QDir(folder).filePath(QStringLiteral("coins_%1.fdb").arg(n));
    // Twenty pairs of photos; coin j shows pair (j mod 20) + 1, so each step loads other files.
    const QString photos = QDir(folder).filePath(QStringLiteral("imagens"));
    QDir().mkpath(photos);
    qint64 photoBytes = 0;
    for (int k = 1; k <= kCodes; ++k)
        for (const QString &side : {QStringLiteral("MF"), QStringLiteral("MV")}) {
            const QString file = QDir(photos).filePath(QString::number(k) + side + QStringLiteral(".jpg"));
            writePhoto(file, k * 2 + (side == QLatin1String("MV") ? 1 : 0));
            photoBytes += QFileInfo(file).size();
        }
    QFile::remove(path);
    std::cerr << "N = " << n << ": creating the catalogue" << std::endl;
    catalogue::createWithSchema(path);
    const double fillMs = timeMs([&] { fillCoins(path, n, photos); });
    const qint64 fileKb = QFileInfo(path).size() / 1024;

    const QString loadBefore = loadAverage();
    std::cerr << "N = " << n << ": raw fetch" << std::endl;
    // Fewer repeats at a million coins, where each full fetch is long.
    const int repeats = n >= 1000000 ? 3 : 7;
    const Figures raw = runChild(
        {QStringLiteral("--phase"), QStringLiteral("raw"), path, QString::number(n), QString::number(repeats)});
    // The first fetch and the first open of a fresh process, in turns, several times over.
    std::cerr << "N = " << n << ": fresh processes" << std::endl;
    const int coldRuns = n >= 1000000 ? 3 : 5;
    Samples coldRaw, coldOpen, coldForm, coldCoin, coldPhotos, coldHistory;
    for (int i = 0; i < coldRuns; ++i) {
        // A raw child with one repeat, of which only its first fetch is kept, so each cold sample
        // is a process's first fetch.
        coldRaw.add(
            runChild({QStringLiteral("--phase"), QStringLiteral("raw"), path, QString::number(n), QStringLiteral("1")})
                .num(QStringLiteral("raw.first_fetch_ms")));
        const Figures cold =
            runChild({QStringLiteral("--phase"), QStringLiteral("cold-open"), path, QString::number(n)});
        coldOpen.add(cold.num(QStringLiteral("cold.open_ms")));
        coldCoin.add(cold.num(QStringLiteral("cold.coin_ms")));
        coldPhotos.add(cold.num(QStringLiteral("cold.photos_ms")));
        coldHistory.add(cold.num(QStringLiteral("cold.history_ms")));
#ifdef TALERIUM_BENCH_FORM
        coldForm.add(runChild({QStringLiteral("--phase"), QStringLiteral("cold-form"), path, QString::number(n)})
                         .num(QStringLiteral("cold.open_ms")));
#endif
    }
    std::cerr << "N = " << n << ": dataset" << std::endl;
    const Figures ds = runChild({QStringLiteral("--phase"), QStringLiteral("dataset"), path, QString::number(n)});
    std::optional<Figures> form;
#ifdef TALERIUM_BENCH_FORM
    std::cerr << "N = " << n << ": coin form" << std::endl;
    form = runChild({QStringLiteral("--phase"), QStringLiteral("form"), path, QString::number(n)});
#endif
    QFile::remove(path);

    const double rawMs = raw.num(QStringLiteral("raw.fetch.median"));
    // The raw result's size in KB, the base for the memory ratio and the peak-memory target.
    const double rawKb = raw.num(QStringLiteral("raw.bytes")) / 1024;

    std::vector<Line> lines;
    std::vector<Verdict> verdicts;
    lines.push_back({QStringLiteral("machine load (1, 5, 15 min) before / after"),
                     loadBefore + QStringLiteral(" / ") + loadAverage(), QString(), QString(), QString()});
    lines.push_back({QStringLiteral("fill (execute block, %1 history rows)").arg(qint64(n) * kHistoryPerCoin),
                     formatMs(fillMs), QString(), QString(), QString()});
    lines.push_back({QStringLiteral("database file"), formatKb(double(fileKb)), QString(), QString(), QString()});
    lines.push_back({QStringLiteral("photo files (600x600 JPEG)"),
                     QStringLiteral("%1 files, ").arg(kCodes * 2) + formatKb(double(photoBytes) / 1024), QString(),
                     QString(), QString()});
    addRawLines(lines, raw, rawMs, rawKb, coldRaw, repeats);
    addLevel(QStringLiteral("dataset"), QStringLiteral("ds."), ds, coldOpen, n, rawMs, coldRaw.median(), rawKb, lines,
             verdicts);
    // Where the fresh process's opening goes (medians of each part).
    const auto openLine = std::find_if(lines.begin(), lines.end(), [](const Line &l) {
        return l.operation.startsWith(QLatin1String("dataset: open, fresh"));
    });
    lines.insert(openLine + 1,
                 Line{QStringLiteral("dataset:   coin / photos / history, fresh process"),
                      formatMs(coldCoin.median()) + QStringLiteral(" / ") + formatMs(coldPhotos.median()) +
                          QStringLiteral(" / ") + formatMs(coldHistory.median()),
                      QString(), QString(), QString()});
    // The form's level exists only when the benchmark is built with TALERIUM_BENCH_FORM; otherwise
    // a note says so below the table.
    if (form)
        addLevel(QStringLiteral("TFmoeda"), QStringLiteral("form."), *form, coldForm, n, rawMs, coldRaw.median(), rawKb,
                 lines, verdicts);
    printTable(QStringLiteral("Coins, N = %1 with %2 history rows each (ratios against the raw full fetch of \"%3\")")
                   .arg(n)
                   .arg(kHistoryPerCoin)
                   .arg(kRawSelect),
               lines);
    if (!form)
        out << "The coin form (TFmoeda) was not built with this benchmark: measured at the dataset level only."
            << Qt::endl;
    out << "plans:" << Qt::endl;
    // Plans are printed while plan.0, plan.1, … exist, stopping at the first missing index.
    for (int i = 0; raw.has(QStringLiteral("plan.%1").arg(i)); ++i)
        out << "  " << raw.text(QStringLiteral("plan.%1").arg(i)) << Qt::endl;
    return verdicts;
}

int run(const QStringList &arguments)
{
    // Runs at 1000000 coins unless --sizes gives other sizes.
    return runSizes(arguments, {1000000}, measure,
                    QStringLiteral("(none at these sizes: targets are set for 1000 and 1000000 coins)"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures need a GUI application; the benchmark never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    return benchMain(
        arguments,
        QStringLiteral("Times the coin form's data (and the form itself) against the raw client-library fetch of its\n"
                       "main statement, at 1000000 coins with three history rows each unless --sizes says otherwise."),
        {
            {QStringLiteral("raw"),
             [](const QStringList &a, Report &r) {
                 // The child's arguments are the path, n and the repeat count; the raw phase uses
                 // the path and the repeats.
                 rawFetchPhase(a.value(0), kRawSelect, a.value(2).toInt(), explainedStatements(), r);
             }},
            {QStringLiteral("dataset"),
             [](const QStringList &a, Report &r) { datasetPhase(a.value(0), a.value(1).toInt(), r); }},
            {QStringLiteral("cold-open"), [](const QStringList &a, Report &r) { coldOpenPhase(a.value(0), r); }},
#ifdef TALERIUM_BENCH_FORM
            {QStringLiteral("form"),
             [](const QStringList &a, Report &r) { coinFormPhase(a.value(0), a.value(1).toInt(), r); }},
            {QStringLiteral("cold-form"), [](const QStringList &a, Report &r) { coldFormPhase(a.value(0), r); }},
#endif
        },
        [&] { return run(arguments); });
}

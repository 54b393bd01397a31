// The contacts book's dataset against the raw client-library fetch of the same statement, at
// growing sizes. Each size gets a catalogue of its own; the raw fetch and the dataset each run in a
// fresh child process so that each peak memory is its own.
//
//   bench_contacts [--sizes 1000,100000,1000000] [--dir FOLDER]

#include "benchsupport.h"

#include "data/catalogue/catalogue.h"
#include "data/db/dataset.h"
#include "data/db/fbclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <iostream>
#include <random>

using namespace tal;
using namespace tal::bench;

namespace {

// Name the Dataset objects open by. The SQL texts in this file spell the table out themselves, so
// renaming the table means changing both.
const QString kTable = QStringLiteral("contactos");
// The parent passes this to the raw child, prints it in the table title, and lists it first among
// the statements whose plans are shown. Every ratio in the report is measured against the fetch of
// this statement.
const QString kRawSelect = QStringLiteral("Select * from contactos order by id");

// Ten per cent of the contacts carry a note; every text is ASCII, so no character set question
// arises between the statement text and the columns.
const QString kFill = QStringLiteral(
    "execute block (n integer = ?, offs integer = ?) as\n"
    "declare i integer = 0;\n"
    "declare j integer;\n"
    "begin\n"
    "  while (i < n) do\n"
    "  begin\n"
    "    j = offs + i;\n"
    "    insert into contactos (id, nome, morada, localidade, cod_postal, naturalidade, profissao, email,\n"
    "                           contacto1, contacto2, contacto3, obs)\n"
    "    values (0, 'Contacto ' || :j || ' Silva Pereira',\n"
    "            'Rua das Flores, ' || mod(:j, 997) || ', ' || (1 + mod(:j, 9)) || ' Esq.',\n"
    "            'Localidade ' || mod(:j, 300), (1000 + mod(:j, 8999)) || '-' || (100 + mod(:j, 899)),\n"
    "            'Naturalidade ' || mod(:j, 50), 'Profissao ' || mod(:j, 40),\n"
    "            'contacto' || :j || '@exemplo.pt', '+351 21 ' || (1000000 + :j), '+351 91 ' || (2000000 + :j),\n"
    "            null, iif(mod(:j, 10) = 0, 'Nota do contacto ' || :j, null));\n"
    "    i = i + 1;\n"
    "  end\n"
    "end");

// fill sends at most this many rows per execute block. For example, n = 250000 runs chunks of
// 100000, 100000 and 50000 rows, with offsets 0, 100000 and 200000.
constexpr int kFillChunk = 100000;
// The number of fresh-process pairs per size. Each pair is one raw first fetch and one cold open,
// and the cold figures are the median and p90 over these runs.
constexpr int kColdRuns = 5;

/// The raw fetch and the statements the dataset runs on this table, whose access plans are printed.
QStringList explainedStatements()
{
    // The raw phase receives these statements and reports their plans as plan.0, plan.1 and so on.
    // measure prints those plans after the table.
    return {kRawSelect,
            QStringLiteral("select first 1 * from contactos order by ID"),
            QStringLiteral("select first 1 * from contactos where ID > ? order by ID"),
            QStringLiteral("select first 1 * from contactos where ID < ? order by ID desc"),
            QStringLiteral("select first 1 * from contactos where ID = ?"),
            QStringLiteral("select count(*) from contactos")};
}

// The dataset checks rely on the filled contacts carrying IDs 1 to n, walked in that order.
void fill(const QString &path, int n)
{
    db::Connection connection;
    connection.setDatabase(path);
    for (int done = 0; done < n;) {
        // The last chunk takes only the remainder, so the total inserted is exactly n.
        const int chunk = std::min(kFillChunk, n - done);
        // The parameters bind by position to n and offs. Passing done as offs makes j run on
        // across chunks, so no two contacts get the same generated texts.
        connection.execute(kFill, {chunk, done});
        done += chunk;
        // The trailing carriage return makes each progress line overwrite the last one. Progress
        // is printed only when the fill needs more than one chunk, and then the line is closed
        // below.
        if (n > kFillChunk)
            std::cerr << "  filled " << done << " / " << n << " contacts\r" << std::flush;
    }
    if (n > kFillChunk)
        std::cerr << std::endl;
}

// --- the dataset, in its own process -------------------------------------------------------

void check(bool ok, const char *what)
{
    // A failed expectation throws instead of printing. This stops the phase from reporting timings
    // of a walk that landed on the wrong row.
    if (!ok)
        throw std::runtime_error(std::string("check failed: ") + what);
}

// Each step starts from the row the step before left, and its check depends on that. Opening lands
// on ID 1, next walks forward from there, and prior walks back from last. Reordering the steps
// breaks the checks.
void datasetPhase(const QString &path, int n, Report &report)
{
    db::Connection connection;
    connection.setDatabase(path);
    // Attaching is timed apart from opening. The memory figure is taken before any dataset exists,
    // giving a baseline for the peak.
    report.put(QStringLiteral("ds.attach_ms"), timeMs([&] { connection.connect(); }));
    report.put(QStringLiteral("ds.rss_attached_kb"), currentRssKb());

    Dataset contacts(connection, kTable, QStringLiteral("ID"));
    // The contacts form's own rule: a contact needs a name.
    contacts.addBeforePost([](Dataset &d) {
        // The saves below change only MORADA, so this rule never refuses here. It runs on every
        // timed post.
        if (d.value(QStringLiteral("NOME")).toString().isEmpty())
            throw Refusal();
    });
    // Markers around the write: after the rules, and after the commit and the re-read by key.
    Clock::time_point rulesDone;
    double writeMs = 0;
    contacts.addBeforePost([&](Dataset &) { rulesDone = Clock::now(); });
    contacts.addAfterPost([&](Dataset &) { writeMs = msSince(rulesDone); });

    // The main dataset opens here and stays on ID 1 through the reopen loop, because each reopen
    // uses its own dataset.
    contacts.openTable();
    check(contacts.value(QStringLiteral("ID")).toInt() == 1, "open stands on the first contact");

    // Opening again, each time on a fresh attachment (so the statement is prepared every time).
    Samples open;
    // Only openTable sits inside the timer; connecting is outside it. The connection and the
    // dataset are destroyed at the end of each of the seven iterations.
    for (int r = 0; r < 7; ++r) {
        db::Connection other;
        other.setDatabase(path);
        other.connect();
        Dataset d(other, kTable, QStringLiteral("ID"));
        open.add(timeMs([&] { d.openTable(); }));
        check(d.value(QStringLiteral("ID")).toInt() == 1, "reopen stands on the first contact");
    }
    report.put(QStringLiteral("ds.open"), open);

    // Capping the count at n - 1 keeps next from running off the last row. With n = 1000 it takes
    // 999 steps and ends on ID 1000; with n = 100000 it takes 1000 steps and ends on ID 1001.
    const int steps = std::min(1000, n - 1);
    Samples next;
    for (int i = 0; i < steps; ++i)
        next.add(timeMs([&] { contacts.next(); }));
    check(contacts.value(QStringLiteral("ID")).toInt() == 1 + steps, "next walks the keys in order");
    report.put(QStringLiteral("ds.next"), next);

    // prior starts from the highest key. With n = 1000 and 999 steps it ends on ID 1.
    contacts.last();
    check(contacts.value(QStringLiteral("ID")).toInt() == n, "last stands on the highest key");
    Samples prior;
    for (int i = 0; i < steps; ++i)
        prior.add(timeMs([&] { contacts.prior(); }));
    check(contacts.value(QStringLiteral("ID")).toInt() == n - steps, "prior walks the keys back");
    report.put(QStringLiteral("ds.prior"), prior);

    Samples firstLast;
    // The 20 rounds give 40 samples, first and last alternating, all pooled in one distribution.
    for (int i = 0; i < 20; ++i) {
        firstLast.add(timeMs([&] { contacts.first(); }));
        firstLast.add(timeMs([&] { contacts.last(); }));
    }
    report.put(QStringLiteral("ds.first_last"), firstLast);

    // The fixed seed makes each run draw the same sequence of keys for a given n. The keys are
    // drawn from 1 to n, the IDs the fill produces.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> anyKey(1, n);
    Samples locate;
    for (int i = 0; i < 200; ++i) {
        const int key = anyKey(random);
        bool found = false;
        // found is set inside the timed lambda, but it is checked outside it, so the check adds
        // nothing to the sample.
        locate.add(timeMs([&] { found = contacts.locate(key); }));
        check(found && contacts.value(QStringLiteral("ID")).toInt() == key, "locate finds the key");
    }
    report.put(QStringLiteral("ds.locate"), locate);

    // A save with relocation: edit one value, post (write, commit, read the row back by key).
    Samples save, write;
    for (int i = 0; i < 50; ++i) {
        const int key = anyKey(random);
        check(contacts.locate(key), "locate before save");
        // The address includes the loop index, so every post writes a value different from earlier
        // saves, even when the same key is drawn twice.
        const QString address = QStringLiteral("Avenida da Liberdade, %1").arg(i);
        save.add(timeMs([&] {
            contacts.edit();
            contacts.setValue(QStringLiteral("MORADA"), address);
            contacts.post();
        }));
        write.add(writeMs);
        // After post, the dataset must be back in Browse, still on the saved key, and show the new
        // address read back from the database.
        check(contacts.state() == Dataset::State::Browse && contacts.value(QStringLiteral("ID")).toInt() == key &&
                  contacts.value(QStringLiteral("MORADA")).toString() == address,
              "save relocates to the saved contact");
    }
    report.put(QStringLiteral("ds.save"), save);
    report.put(QStringLiteral("ds.save_write"), write);

    Samples count;
    int counted = 0;
    // Five timings are taken, and only the last count is checked against n.
    for (int i = 0; i < 5; ++i)
        count.add(timeMs([&] { counted = contacts.recordCount(); }));
    check(counted == n, "recordCount is exact");
    report.put(QStringLiteral("ds.count"), count);

    // The high-water mark is read last, so it covers every step above.
    report.put(QStringLiteral("ds.peak_kb"), peakRssKb());
}

/// Attach and open to the first row, nothing else: the opening of the form in a fresh process.
void coldOpenPhase(const QString &path, Report &report)
{
    // Runs once per child process. Connecting is left out of the timing, so the figure is the open
    // alone.
    db::Connection connection;
    connection.setDatabase(path);
    connection.connect();
    Dataset contacts(connection, kTable, QStringLiteral("ID"));
    report.put(QStringLiteral("cold.open_ms"), timeMs([&] { contacts.openTable(); }));
    check(contacts.value(QStringLiteral("ID")).toInt() == 1, "open stands on the first contact");
}

// --- the run -------------------------------------------------------------------------------

std::vector<Verdict> measure(const QString &folder, int n)
{
    QTextStream out(stdout);
    const QString path = QDir(folder).filePath(QStringLiteral("contacts_%1.fdb").arg(n));
    QFile::remove(path);
    std::cerr << "N = " << n << ": creating the catalogue" << std::endl;
    catalogue::createWithSchema(path);
    const double fillMs = timeMs([&] { fill(path, n); });
    // The size is taken right after filling, in whole KB.
    const qint64 fileKb = QFileInfo(path).size() / 1024;

    const QString loadBefore = loadAverage();
    std::cerr << "N = " << n << ": raw fetch" << std::endl;
    // The repeat count goes to the raw child as its third argument. The largest sizes get fewer
    // repeats.
    const int repeats = n >= 1000000 ? 5 : 7;
    const Figures raw = runChild(
        {QStringLiteral("--phase"), QStringLiteral("raw"), path, QString::number(n), QString::number(repeats)});
    // The first fetch and the first open of a fresh process, in turns, several times over.
    std::cerr << "N = " << n << ": fresh processes" << std::endl;
    Samples coldRaw, coldOpen;
    // Raw and cold-open children alternate, so drift in machine load affects both series alike.
    // The raw child here runs one repeat, and only its first fetch time is kept.
    for (int i = 0; i < kColdRuns; ++i) {
        coldRaw.add(
            runChild({QStringLiteral("--phase"), QStringLiteral("raw"), path, QString::number(n), QStringLiteral("1")})
                .num(QStringLiteral("raw.first_fetch_ms")));
        coldOpen.add(runChild({QStringLiteral("--phase"), QStringLiteral("cold-open"), path, QString::number(n)})
                         .num(QStringLiteral("cold.open_ms")));
    }
    std::cerr << "N = " << n << ": dataset" << std::endl;
    const Figures ds = runChild({QStringLiteral("--phase"), QStringLiteral("dataset"), path, QString::number(n)});
    QFile::remove(path);

    // The median full raw fetch is the denominator of every ratio and of every limit of the form
    // 1.2x raw.
    const double rawMs = raw.num(QStringLiteral("raw.fetch.median"));
    const double rawKb = raw.num(QStringLiteral("raw.bytes")) / 1024;
    // big and small choose which targets apply. Any other size, such as 100000, leaves every limit
    // NaN, so its lines carry no verdict.
    const bool big = n >= 1000000;
    const bool small = n == 1000;

    std::vector<Line> lines;
    std::vector<Verdict> verdicts;
    // Takes the median and p90 recorded under key. A NaN limit leaves target and verdict empty.
    // For example, with small, rawMs = 8 gives a limit of 9.6, and a next median of 0.05 passes.
    auto timed = [&](const QString &name, const QString &key, const QString &targetText, double limit) {
        const double v = ds.num(key + QStringLiteral(".median"));
        Line l{name,
               formatMs(v) + QStringLiteral(" (p90 ") + formatMs(ds.num(key + QStringLiteral(".p90"))) +
                   QStringLiteral(")"),
               formatRatio(v, rawMs), QString(), QString()};
        if (!std::isnan(limit)) {
            l.target = targetText;
            const bool pass = v <= limit;
            l.verdict = verdict(pass);
            verdicts.push_back({QStringLiteral("N=%1 %2 %3").arg(n).arg(name, targetText), pass});
        }
        lines.push_back(l);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString within20 = QStringLiteral("<= 1.2x raw fetch");

    lines.push_back({QStringLiteral("machine load (1, 5, 15 min) before / after"),
                     loadBefore + QStringLiteral(" / ") + loadAverage(), QString(), QString(), QString()});
    lines.push_back({QStringLiteral("fill (execute block)"), formatMs(fillMs), QString(), QString(), QString()});
    lines.push_back({QStringLiteral("database file"), formatKb(double(fileKb)), QString(), QString(), QString()});
    addRawLines(lines, raw, rawMs, rawKb, coldRaw, repeats);
    lines.push_back({QStringLiteral("dataset: attach"), formatMs(ds.num(QStringLiteral("ds.attach_ms"))), QString(),
                     QString(), QString()});

    {
        // A cold open is compared with the fresh-process raw fetch, not with rawMs. For example, a
        // fresh raw median of 400 ms at a million rows allows at most 40 ms.
        const double v = coldOpen.median();
        Line l{QStringLiteral("dataset: open to first row, fresh process (median of %1)").arg(kColdRuns),
               formatMs(v) + QStringLiteral(" (p90 ") + formatMs(coldOpen.p90()) + QStringLiteral(")"),
               formatRatio(v, coldRaw.median()) + QStringLiteral(" of fresh raw"), QString(), QString()};
        if (big || small) {
            const bool pass = big ? v <= coldRaw.median() / 10 : v <= 1.2 * coldRaw.median();
            l.target = big ? QStringLiteral("<= 0.1x fresh raw fetch") : QStringLiteral("<= 1.2x fresh raw fetch");
            l.verdict = verdict(pass);
            verdicts.push_back({QStringLiteral("N=%1 %2 %3").arg(n).arg(l.operation, l.target), pass});
        }
        lines.push_back(l);
    }
    // For big the limit is a tenth of the raw fetch, for small it is 1.2 times, and for other
    // sizes there is none.
    timed(QStringLiteral("dataset: open to first row (fresh attachment)"), QStringLiteral("ds.open"),
          big ? QStringLiteral("<= 0.1x raw fetch") : within20,
          big     ? rawMs / 10
          : small ? 1.2 * rawMs
                  : nan);
    // At big sizes next gets a fixed 10 ms limit rather than a ratio.
    timed(QStringLiteral("dataset: next"), QStringLiteral("ds.next"), big ? QStringLiteral("<= 10 ms") : within20,
          big     ? 10.0
          : small ? 1.2 * rawMs
                  : nan);
    // prior, first/last, locate and count have targets only at the small size.
    timed(QStringLiteral("dataset: prior"), QStringLiteral("ds.prior"), within20, small ? 1.2 * rawMs : nan);
    timed(QStringLiteral("dataset: first / last"), QStringLiteral("ds.first_last"), within20,
          small ? 1.2 * rawMs : nan);
    timed(QStringLiteral("dataset: locate random key"), QStringLiteral("ds.locate"), within20,
          small ? 1.2 * rawMs : nan);
    timed(QStringLiteral("dataset: save with relocation"), QStringLiteral("ds.save"),
          big ? QStringLiteral("<= 50 ms") : within20,
          big     ? 50.0
          : small ? 1.2 * rawMs
                  : nan);
    // There is no target text and the limit is NaN, so this line only reports the write share of
    // each save.
    timed(QStringLiteral("dataset:   of which update, commit, re-read by key"), QStringLiteral("ds.save_write"),
          QString(), nan);
    timed(QStringLiteral("dataset: recordCount"), QStringLiteral("ds.count"), within20, small ? 1.2 * rawMs : nan);

    lines.push_back({QStringLiteral("dataset: memory after attach (VmRSS)"),
                     formatKb(ds.num(QStringLiteral("ds.rss_attached_kb"))), QString(), QString(), QString()});
    {
        // The peak target applies only at big sizes: it must stay under half the raw result size.
        // For example, raw.bytes of 600 MiB is 614400 KB, so the peak must be below 307200 KB.
        const double peak = ds.num(QStringLiteral("ds.peak_kb"));
        Line l{QStringLiteral("dataset: peak memory (VmHWM)"), formatKb(peak),
               formatRatio(peak, rawKb) + QStringLiteral(" of raw size"), QString(), QString()};
        if (big) {
            const bool pass = peak < rawKb / 2;
            l.target = QStringLiteral("< 0.5x raw result size");
            l.verdict = verdict(pass);
            verdicts.push_back({QStringLiteral("N=%1 peak memory %2").arg(n).arg(l.target), pass});
        }
        lines.push_back(l);
    }
    printTable(QStringLiteral("Contacts, N = %1 (ratios against the raw full fetch of \"%2\")").arg(n).arg(kRawSelect),
               lines);
    out << "plans:" << Qt::endl;
    // Prints plan.0, plan.1 and so on, stopping at the first index the raw child did not report.
    for (int i = 0; raw.has(QStringLiteral("plan.%1").arg(i)); ++i)
        out << "  " << raw.text(QStringLiteral("plan.%1").arg(i)) << Qt::endl;
    return verdicts;
}

int run(const QStringList &arguments)
{
    // The text matches measure, which sets targets only at 1000 and 1000000 rows.
    return runSizes(arguments, {1000, 100000, 1000000}, measure,
                    QStringLiteral("(none at these sizes: targets are set for 1000 and 1000000 rows)"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // There are three child phases, each reading the arguments that follow its phase name, with
    // the path first. The final lambda runs the parent's measurement over the sizes.
    return benchMain(
        arguments,
        QStringLiteral("Times the contacts book's dataset against the raw client-library fetch of the same statement,\n"
                       "at 1000, 100000 and 1000000 contacts unless --sizes says otherwise."),
        {{QStringLiteral("raw"),
          [](const QStringList &a, Report &r) {
              // The raw phase takes its repeat count from the third argument and ignores the
              // second, the row count.
              rawFetchPhase(a.value(0), kRawSelect, a.value(2).toInt(), explainedStatements(), r);
          }},
         {QStringLiteral("dataset"),
          [](const QStringList &a, Report &r) { datasetPhase(a.value(0), a.value(1).toInt(), r); }},
         {QStringLiteral("cold-open"), [](const QStringList &a, Report &r) { coldOpenPhase(a.value(0), r); }}},
        [&] { return run(arguments); });
}

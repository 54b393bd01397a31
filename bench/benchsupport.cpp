/*
 * Supports benchmark programs that measure in child copies of their own executable. benchMain
 * either runs one named phase, which prints "key=value" lines through Report, or checks the
 * arguments and calls the benchmark's run. Inside run, runChild starts this executable again,
 * waits for it, and parses those lines into Figures. rawFetchPhase is the baseline phase: it times
 * a direct Firebird client-library attach and fetch. The format helpers, addRawLines and
 * printTable turn figures into aligned tables, while runSizes repeats a measure callback over
 * sizes and prints PASS or MISS for each target; memory and load come from Linux /proc files.
 */
#include "benchsupport.h"

#include "data/db/fbclient.h"
#include "data/db/fbhandles.h"
#include "data/db/lockfolder.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <iostream>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace tal::bench {

// Interpolates linearly between the two sorted samples around position q·(n−1). For
// {10,20,30,40,50} and q=0.9, at=3.6, lo=3 and hi=4, giving 40+(50−40)·0.6=46. A single sample
// gives at=0 and returns that sample; no samples gives NaN.
double Samples::quantile(double q) const
{
    if (ms_.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // Sorts a copy so the method stays const and the recorded order is kept.
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    const double at = q * double(sorted.size() - 1);
    const auto lo = size_t(std::floor(at));
    const auto hi = size_t(std::ceil(at));
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

double Samples::min() const
{
    return ms_.empty() ? std::numeric_limits<double>::quiet_NaN() : *std::min_element(ms_.begin(), ms_.end());
}

double Samples::max() const
{
    return ms_.empty() ? std::numeric_limits<double>::quiet_NaN() : *std::max_element(ms_.begin(), ms_.end());
}

namespace {

// Finds the "/proc/self/status" line that starts with "name:" and returns its first number. For
// "VmHWM:   123456 kB" the text after the prefix trims to "123456 kB", and its first
// space-separated part gives 123456. The result is -1 when the file cannot be opened or the field
// is absent.
qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

qint64 peakRssKb()
{
    return statusField("VmHWM");
}

qint64 currentRssKb()
{
    return statusField("VmRSS");
}

// Returns the first three space-separated fields of /proc/loadavg, or "n/a" when the file cannot
// be read.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("n/a");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

// Ten significant digits, so small millisecond timings keep their precision through the text round
// trip.
void Report::put(const QString &key, double value)
{
    put(key, QString::number(value, 'g', 10));
}

void Report::put(const QString &key, qint64 value)
{
    put(key, QString::number(value));
}

// Every value is written as exactly one "key=value" line on standard output, which is what
// runChild parses.
void Report::put(const QString &key, const QString &value)
{
    QTextStream out(stdout);
    QString flat = value;
    // A newline inside the value would split the figure into a second line that runChild would
    // misparse, so newlines become spaces.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out << key << QLatin1Char('=') << flat << Qt::endl;
}

// A Samples value expands into five keys, for example "raw.fetch.median" and "raw.fetch.min",
// which is what addRawLines later reads back.
void Report::put(const QString &key, const Samples &s)
{
    put(key + QStringLiteral(".median"), s.median());
    put(key + QStringLiteral(".p90"), s.p90());
    put(key + QStringLiteral(".min"), s.min());
    put(key + QStringLiteral(".max"), s.max());
    put(key + QStringLiteral(".n"), qint64(s.count()));
}

double Figures::num(const QString &key) const
{
    bool ok = false;
    const double v = values_.value(key).toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// Relaunches this executable with the given arguments and waits without a time limit. The child's
// standard error goes straight to ours, while its standard output is captured for the figures.
Figures runChild(const QStringList &arguments, const QStringList &extraEnvironment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each "NAME=VALUE" entry overrides or adds to the inherited environment, split at the first
    // '='.
    for (const QString &pair : extraEnvironment) {
        const auto eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(-1))
        throw std::runtime_error("cannot start the child phase");
    child.waitForFinished(-1);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // A crash or a non-zero exit throws, and the message includes the child's captured output.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("child phase %1 failed (exit %2):\n%3")
                                     .arg(arguments.join(QLatin1Char(' ')), QString::number(child.exitCode()), output)
                                     .toStdString());
    QHash<QString, QString> values;
    // Keys run up to the first '=', so values may contain '='. Lines without '=' or starting with
    // '=' are skipped, and a repeated key keeps its last value.
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return Figures(std::move(values));
}

// The warm median rawMs is the 1.00x baseline. The fresh-process median from coldRaw is shown as a
// ratio against it, and rawKb is shown as the result size.
void addRawLines(std::vector<Line> &lines, const Figures &raw, double rawMs, double rawKb, const Samples &coldRaw,
                 int repeats)
{
    lines.push_back({QStringLiteral("raw: attach"), formatMs(raw.num(QStringLiteral("raw.attach_ms"))), QString(),
                     QString(), QString()});
    lines.push_back({QStringLiteral("raw: full fetch (median of %1)").arg(repeats),
                     formatMs(rawMs) + QStringLiteral(" (min ") + formatMs(raw.num(QStringLiteral("raw.fetch.min"))) +
                         QStringLiteral(")"),
                     QStringLiteral("1.00x"), QString(), QString()});
    lines.push_back({QStringLiteral("raw: full fetch, fresh process (median of %1)").arg(coldRaw.count()),
                     formatMs(coldRaw.median()), formatRatio(coldRaw.median(), rawMs), QString(), QString()});
    lines.push_back({QStringLiteral("raw: rows x message length"),
                     QStringLiteral("%1 x %2 B = ")
                             .arg(qint64(raw.num(QStringLiteral("raw.rows"))))
                             .arg(qint64(raw.num(QStringLiteral("raw.message_length")))) +
                         formatKb(rawKb),
                     QString(), QString(), QString()});
    lines.push_back({QStringLiteral("raw: peak memory (VmHWM)"), formatKb(raw.num(QStringLiteral("raw.peak_kb"))),
                     QString(), QString(), QString()});
}

// --- the raw client-library fetch ----------------------------------------------------------

namespace {

using namespace Firebird;

using fb::master;
using fb::Ref;
using fb::Status;

// Renders the Firebird status vector as readable text, cut to 2048 bytes, so the error can travel
// as a std::runtime_error.
std::runtime_error toError(const FbException &e)
{
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, e.getStatus());
    return std::runtime_error(buffer);
}

// Creates a parameter-block builder of the given kind and lets fill insert its items. The finished
// buffer is copied into a QByteArray, so it stays usable after the builder is released.
QByteArray buildXpb(unsigned kind, const std::function<void(IXpbBuilder *, ThrowStatusWrapper *)> &fill)
{
    Status st;
    fb::Owned<IXpbBuilder> b(master()->getUtilInterface()->getXpbBuilder(&st, kind, nullptr, 0));
    fill(b.get(), &st);
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

} // namespace

void rawFetchPhase(const QString &database, const QString &sql, int repeats, const QStringList &explain, Report &report)
{
    try {
        Status st;
        const db::Credentials credentials = db::Credentials::fromEnvironment();
        // The attachment block carries the user and password from the environment's credentials,
        // plus SQL dialect 3.
        const QByteArray dpb = buildXpb(IXpbBuilder::DPB, [&](IXpbBuilder *b, ThrowStatusWrapper *s) {
            b->insertString(s, isc_dpb_user_name, credentials.user.toUtf8().constData());
            b->insertString(s, isc_dpb_password, credentials.password.toUtf8().constData());
            b->insertInt(s, isc_dpb_sql_dialect, 3);
        });
        // Fetches use a read-only, read-committed, record-version transaction that does not wait
        // on locks.
        const QByteArray tpb = buildXpb(IXpbBuilder::TPB, [](IXpbBuilder *b, ThrowStatusWrapper *s) {
            b->insertTag(s, isc_tpb_read);
            b->insertTag(s, isc_tpb_read_committed);
            b->insertTag(s, isc_tpb_rec_version);
            b->insertTag(s, isc_tpb_nowait);
        });
        const QByteArray path = database.toLocal8Bit();
        const QByteArray text = sql.toUtf8();

        Ref<IAttachment> att;
        // The attach is timed once, separately from the fetch loop.
        report.put(QStringLiteral("raw.attach_ms"), timeMs([&] {
                       att.reset(master()->getDispatcher()->attachDatabase(
                           &st, path.constData(), unsigned(dpb.size()),
                           reinterpret_cast<const unsigned char *>(dpb.constData())));
                   }));

        Samples fetch;
        qint64 rows = 0;
        unsigned messageLength = 0;
        // Each repeat starts its own transaction and prepares the statement again, so every sample
        // includes the prepare, the cursor open, every fetch and the commit.
        for (int r = 0; r < repeats; ++r) {
            qint64 counted = 0;
            const double ms = timeMs([&] {
                Ref<ITransaction> tra(att->startTransaction(&st, unsigned(tpb.size()),
                                                            reinterpret_cast<const unsigned char *>(tpb.constData())));
                Ref<IStatement> stmt(att->prepare(&st, tra.get(), unsigned(text.size()), text.constData(), 3, 0));
                Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
                messageLength = meta->getMessageLength(&st);
                // One buffer of the statement's message length receives every row in turn, and
                // nothing is converted.
                std::vector<unsigned char> buffer(messageLength);
                Ref<IResultSet> cursor(stmt->openCursor(&st, tra.get(), nullptr, nullptr, meta.get(), 0));
                while (cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
                    ++counted;
                // On success these calls dispose of the object themselves, so each Ref gives up
                // its pointer rather than releasing it again.
                cursor->close(&st);
                (void)cursor.release();
                stmt->free(&st);
                (void)stmt.release();
                tra->commit(&st);
                (void)tra.release();
            });
            // The first repeat is reported on its own as well as being added to the samples.
            if (r == 0)
                report.put(QStringLiteral("raw.first_fetch_ms"), ms);
            fetch.add(ms);
            // The row count comes from the last repeat.
            rows = counted;
        }
        report.put(QStringLiteral("raw.fetch"), fetch);
        report.put(QStringLiteral("raw.rows"), rows);
        report.put(QStringLiteral("raw.message_length"), qint64(messageLength));
        // The result size is message length times rows; for example, 100000 rows of 64 B give
        // 6400000 bytes.
        report.put(QStringLiteral("raw.bytes"), qint64(messageLength) * rows);

        // One transaction serves every explain statement, each prepared only to read its plan.
        Ref<ITransaction> tra(
            att->startTransaction(&st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData())));
        for (int i = 0; i < explain.size(); ++i) {
            const QByteArray q = explain[i].toUtf8();
            Ref<IStatement> stmt(att->prepare(&st, tra.get(), unsigned(q.size()), q.constData(), 3,
                                              IStatement::PREPARE_PREFETCH_LEGACY_PLAN));
            // Asks for the legacy plan text that the prefetch flag requested; a null plan prints
            // as empty.
            const char *plan = stmt->getPlan(&st, false);
            report.put(QStringLiteral("plan.%1").arg(i),
                       explain[i] + QStringLiteral("  ->  ") + QString::fromUtf8(plan ? plan : "").trimmed());
            stmt->free(&st);
            (void)stmt.release();
        }
        tra->commit(&st);
        (void)tra.release();
        att->detach(&st);
        (void)att.release();
        // Read last, so the peak covers the attach, every fetch and the plans.
        report.put(QStringLiteral("raw.peak_kb"), peakRssKb());
    } catch (const FbException &e) {
        // Rethrown as std::runtime_error with the formatted status text, which benchMain prints as
        // "PROGRAM: why".
        throw toError(e);
    }
}

// --- tables --------------------------------------------------------------------------------

QString formatMs(double ms)
{
    // Examples: 1234.5 gives "1.23 s", 12.34 gives "12.3 ms" and 0.5 gives "0.500 ms".
    if (std::isnan(ms))
        return QStringLiteral("n/a");
    if (ms >= 1000)
        return QString::number(ms / 1000, 'f', 2) + QStringLiteral(" s");
    if (ms >= 10)
        return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
    return QString::number(ms, 'f', 3) + QStringLiteral(" ms");
}

QString formatKb(double kb)
{
    // A negative value, such as statusField's -1, prints as "n/a". Otherwise 2097152 gives "2.00
    // GiB" and 1536 gives "1.5 MiB".
    if (std::isnan(kb) || kb < 0)
        return QStringLiteral("n/a");
    if (kb >= 1024 * 1024)
        return QString::number(kb / 1024 / 1024, 'f', 2) + QStringLiteral(" GiB");
    if (kb >= 1024)
        return QString::number(kb / 1024, 'f', 1) + QStringLiteral(" MiB");
    return QString::number(kb, 'f', 0) + QStringLiteral(" KiB");
}

QString formatRatio(double value, double base)
{
    // An unusable base gives an empty cell rather than a ratio.
    if (std::isnan(value) || std::isnan(base) || base <= 0)
        return QString();
    const double r = value / base;
    // Ratios of 0.1 or more get two decimals (2.5 gives "2.50x"). Smaller ones get two significant
    // digits so they do not round to zero (0.0123 gives "0.012x").
    return r >= 0.1 ? QString::number(r, 'f', 2) + QStringLiteral("x")
                    : QString::number(r, 'g', 2) + QStringLiteral("x");
}

QString verdict(bool pass)
{
    return pass ? QStringLiteral("PASS") : QStringLiteral("MISS");
}

// Each of the five columns is as wide as its widest cell or header. Value and ratio are
// right-aligned and the other columns left-aligned, with two spaces between columns.
void printTable(const QString &title, const std::vector<Line> &lines)
{
    const QStringList headers{QStringLiteral("operation"), QStringLiteral("value"), QStringLiteral("vs raw fetch"),
                              QStringLiteral("target"), QString()};
    std::vector<qsizetype> width(5);
    for (int c = 0; c < 5; ++c)
        width[size_t(c)] = headers[c].size();
    for (const Line &l : lines) {
        const QStringList cells{l.operation, l.value, l.ratio, l.target, l.verdict};
        for (int c = 0; c < 5; ++c)
            width[size_t(c)] = std::max(width[size_t(c)], cells[c].size());
    }
    QTextStream out(stdout);
    auto row = [&](const QStringList &cells) {
        QString text;
        for (int c = 0; c < 5; ++c)
            text += (c == 1 || c == 2 ? cells[c].rightJustified(width[size_t(c)])
                                      : cells[c].leftJustified(width[size_t(c)])) +
                    QStringLiteral("  ");
        // Trimming drops the padding after the last column, so rows do not end in spaces.
        out << text.trimmed() << Qt::endl;
    };
    out << Qt::endl << title << Qt::endl;
    qsizetype total = 0;
    for (qsizetype w : width)
        total += w + 2;
    // The rule is the sum of each width plus its two-space gap.
    out << QString(total, QLatin1Char('-')) << Qt::endl;
    row(headers);
    out << QString(total, QLatin1Char('-')) << Qt::endl;
    for (const Line &l : lines)
        row({l.operation, l.value, l.ratio, l.target, l.verdict});
    out << QString(total, QLatin1Char('-')) << Qt::endl;
}

// For example, "1000, 100000" gives {1000, 100000}, and "0" or "abc" throws. A value of only
// commas gives an empty list, so runSizes measures nothing.
std::vector<int> parseSizes(const QStringList &arguments, const std::vector<int> &defaults)
{
    const QString value = optionValue(arguments, QStringLiteral("--sizes"));
    if (value.isEmpty())
        return defaults;
    std::vector<int> sizes;
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1)
            throw std::runtime_error("--sizes takes positive whole numbers separated by commas");
        sizes.push_back(n);
    }
    return sizes;
}

QString optionValue(const QStringList &arguments, const QString &option, const QString &fallback)
{
    const auto at = arguments.indexOf(option);
    // Only the first occurrence counts. An option given as the last argument yields the fallback,
    // and the next argument is taken as the value even if it is another option.
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

int runSizes(const QStringList &arguments, const std::vector<int> &defaults,
             const std::function<std::vector<Verdict>(const QString &folder, int n)> &measure, const QString &noTargets)
{
    const std::vector<int> sizes = parseSizes(arguments, defaults);
    // The temporary folder is created even when "--dir" is given, but it is only used, and only
    // checked, when "--dir" is absent. It is removed when the run returns.
    QTemporaryDir temporary;
    QString folder = optionValue(arguments, QStringLiteral("--dir"));
    if (folder.isEmpty()) {
        if (!temporary.isValid())
            throw std::runtime_error("no temporary folder");
        folder = temporary.path();
    }
    std::vector<Verdict> all;
    for (int n : sizes) {
        // The Verdicts of all sizes are gathered in order and printed together after the last
        // size.
        const auto v = measure(folder, n);
        all.insert(all.end(), v.begin(), v.end());
    }
    QTextStream out(stdout);
    out << Qt::endl << "Targets:" << Qt::endl;
    int missed = 0;
    for (const Verdict &v : all) {
        out << "  " << verdict(v.pass) << "  " << v.what << Qt::endl;
        missed += v.pass ? 0 : 1;
    }
    // With no targets at all, the caller's noTargets text is printed in their place.
    if (all.empty())
        out << "  " << noTargets << Qt::endl;
    out << missed << " of " << all.size() << " targets missed" << Qt::endl;
    // The result is 0 even when targets were missed; the count is only printed.
    return 0;
}

namespace {

// %1 is the program's file name and %2 is the caller's description of the run.
QString usage(const QString &program, const QString &about)
{
    return QStringLiteral("usage: %1 [--sizes N[,N...]] [--dir FOLDER]\n%2\n\n"
                          "  --sizes N[,N...]  the sizes to run, in rows\n"
                          "  --dir FOLDER      where the catalogues are made (default: a temporary folder)\n"
                          "  --help            this text, and nothing run\n")
        .arg(program, about);
}

/// What is wrong with a run's arguments (anything but "--sizes VALUE" and "--dir VALUE"); empty
/// when nothing.
std::string wrongArgument(const QStringList &arguments, const QStringList &moreOptions)
{
    // Starts at 1 to skip the program path. Each accepted option consumes the next argument as its
    // value, so ["bench", "--sizes"] gives "--sizes needs a value".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a != QLatin1String("--sizes") && a != QLatin1String("--dir") && !moreOptions.contains(a))
            return "unknown argument " + a.toStdString();
        if (++i == arguments.size())
            return a.toStdString() + " needs a value";
    }
    return {};
}

} // namespace

int benchMain(const QStringList &arguments, const QString &about, const QHash<QString, Phase> &phases,
              const std::function<int()> &run, const QStringList &moreOptions)
{
    // The program name prefixes every error line and the usage text.
    const QString program = QFileInfo(arguments.value(0)).fileName();
    db::chooseLockFolder(); // as the programs do (a phase's child finds it chosen already)
    try {
        // Only a child started by runChild has "--phase" as its first argument. Everything else is
        // a top-level run, and help is checked before the arguments are validated.
        if (arguments.value(1) != QLatin1String("--phase")) {
            if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
                std::cout << qPrintable(usage(program, about)) << std::flush;
                return 0;
            }
            if (const std::string wrong = wrongArgument(arguments, moreOptions); !wrong.empty()) {
                std::cerr << qPrintable(program) << ": " << wrong << "\n"
                          << qPrintable(usage(program, about)) << std::flush;
                // Exit code 2 marks bad arguments and 1 marks a failure, so a caller can tell them
                // apart.
                return 2;
            }
            return run();
        }
        // The phase name is the second argument, and only the arguments after it reach the phase.
        const auto phase = phases.constFind(arguments.value(2));
        if (phase == phases.constEnd())
            throw std::runtime_error("unknown phase " + arguments.value(2).toStdString());
        // The phase writes its figures through this Report to standard output, where the parent's
        // runChild reads them.
        Report report;
        (*phase)(arguments.mid(3), report);
        return 0;
    } catch (const std::exception &e) {
        std::cerr << qPrintable(program) << ": " << e.what() << std::endl;
    } catch (const Firebird::FbException &e) {
        // Firebird errors that reach this point are formatted from their status vector, cut to
        // 1024 bytes.
        char text[1024];
        fb::master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::cerr << qPrintable(program) << ": " << text << std::endl;
    }
    return 1;
}

} // namespace tal::bench

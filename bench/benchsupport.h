#pragma once
// What the benchmarks share: timing and medians, peak memory, running a phase in a fresh child
// process, the raw client-library fetch they compare against, and the printed tables.

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace tal::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

template <typename F> double timeMs(F &&body)
{
    const auto t0 = Clock::now();
    body();
    return msSince(t0);
}

/// Timings of one operation repeated.
class Samples {
public:
    void add(double ms) { ms_.push_back(ms); }
    int count() const { return int(ms_.size()); }
    double median() const { return quantile(0.5); }
    double p90() const { return quantile(0.9); }
    double min() const;
    double max() const;

private:
    double quantile(double q) const;
    std::vector<double> ms_;
};

/// Peak resident memory of this process so far (VmHWM), in KiB.
qint64 peakRssKb();
/// Resident memory now (VmRSS), in KiB.
qint64 currentRssKb();

/// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverage();

/// A child phase reports its figures as "key=value" lines on its standard output.
class Report {
public:
    void put(const QString &key, double value);
    void put(const QString &key, qint64 value);
    void put(const QString &key, const QString &value);
    void put(const QString &key, const Samples &s); ///< key.median, key.p90, key.min, key.max, key.n
};

/// Figures a child phase reported; throws std::runtime_error when the child failed.
class Figures {
public:
    explicit Figures(QHash<QString, QString> values) : values_(std::move(values)) {}
    bool has(const QString &key) const { return values_.contains(key); }
    double num(const QString &key) const; ///< NaN when absent
    QString text(const QString &key) const { return values_.value(key); }

private:
    QHash<QString, QString> values_;
};

/// Runs this executable again with `arguments` (a fresh process, so its peak memory is its own)
/// and collects the figures it prints.
Figures runChild(const QStringList &arguments, const QStringList &extraEnvironment = {});

/// The raw client-library fetch: attach, prepare, open a cursor and fetch every row into one
/// message buffer, converting nothing. Prints raw.* figures, and the access plan of each
/// statement of `explain` as plan.<i>.
void rawFetchPhase(const QString &database, const QString &sql, int repeats, const QStringList &explain,
                   Report &report);

/// One line of a result table.
struct Line {
    QString operation;
    QString value;
    QString ratio;   ///< against the raw full fetch
    QString target;  ///< empty when the line has none
    QString verdict; ///< PASS, MISS or empty
};

void printTable(const QString &title, const std::vector<Line> &lines);

/// The raw fetch's lines of a table: attach, full fetch (warm and fresh process), result size, peak memory.
void addRawLines(std::vector<Line> &lines, const Figures &raw, double rawMs, double rawKb, const Samples &coldRaw,
                 int repeats);

QString formatMs(double ms);
QString formatKb(double kb);
QString formatRatio(double value, double base);
QString verdict(bool pass);

/// A target checked at one size.
struct Verdict {
    QString what;
    bool pass;
};

/// Runs `measure(folder, n)` for every size of "--sizes" (else `defaults`) in "--dir" (else a
/// temporary folder), then prints every target with PASS or MISS and how many were missed.
int runSizes(const QStringList &arguments, const std::vector<int> &defaults,
             const std::function<std::vector<Verdict>(const QString &folder, int n)> &measure,
             const QString &noTargets);

/// A phase run in a child process: its arguments (those after "--phase NAME") and its report.
using Phase = std::function<void(const QStringList &arguments, Report &report)>;

/// A benchmark's main: "--phase NAME ARGS..." runs that phase in this process (the child a run
/// started); "--help" prints the usage, with `about` saying what the run measures, and gives 0;
/// otherwise the run itself, whose only options are "--sizes" and "--dir" (anything else is
/// refused with the usage and 2, before a long run starts) and the options in `moreOptions`, each
/// with a value, that `about` explains. A failure prints as "PROGRAM: why" and gives 1.
int benchMain(const QStringList &arguments, const QString &about, const QHash<QString, Phase> &phases,
              const std::function<int()> &run, const QStringList &moreOptions = {});

/// Sizes from "--sizes 1000,100000"; `defaults` when the option is absent.
std::vector<int> parseSizes(const QStringList &arguments, const std::vector<int> &defaults);
/// The value after `option`, or `fallback`.
QString optionValue(const QStringList &arguments, const QString &option, const QString &fallback = {});

} // namespace tal::bench

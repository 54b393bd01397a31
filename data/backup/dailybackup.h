#pragma once
// The daily protection of a local catalogue: at most once a day, in the background, a backup into
// the folder "copias" beside the catalogue, named after the catalogue and the day; the last seven
// are kept. A failure is reported once a day.

#include <QDate>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;

namespace tal::backup {

class DailyBackup : public QObject {
    Q_OBJECT
public:
    static constexpr int kKept = 7;

    explicit DailyBackup(QObject *parent = nullptr);
    ~DailyBackup() override; ///< stops a backup still running

    /// The folder of the copies of `catalogue`.
    static QString folderOf(const QString &catalogue);
    /// The copy of `catalogue` made on `day`.
    static QString fileFor(const QString &catalogue, QDate day);

    /// Starts the backup of `catalogue` in a thread of its own unless the catalogue is on a server,
    /// is missing, or has its copy for `today` already. Returns at once; true when a backup started.
    bool start(const QString &catalogue, QDate today = QDate::currentDate());
    /// Whether a backup is running.
    bool running() const;
    /// Stops waiting for a running backup (the part written is removed) and returns when its
    /// thread has ended.
    void stop();

signals:
    /// The copy is in place (on the thread that called start()).
    void finished(const QString &file, qint64 milliseconds);
    /// The copy failed: a message for the collector, saying what to do. Once a day at most.
    void failed(const QString &message);

private:
    void done(const QString &catalogue, const QString &file, QDate today, const QString &error, qint64 milliseconds);

    QThread *thread_ = nullptr;
    std::atomic_bool cancel_{false};
};

} // namespace tal::backup

/*
 * Runs the daily backup of a local catalogue on a worker thread and finishes it on the owner's
 * thread. start() checks the catalogue and whether today's copy exists, then launches a thread
 * that writes a partial file through backupCatalogue and renames it when complete. The thread
 * hands its outcome to done() by a queued call. done() reaps the thread, then either reports a
 * failure at most once a day through a mark file or prunes the old copies and announces the new
 * one. stop() and the destructor share cancel_ with the worker to end it early.
 */
#include "data/backup/dailybackup.h"

#include "services.h"

#include "data/db/cataloguelocation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace tal::backup {

namespace {

// The mark file in the copies folder; it holds the ISO day of the last failure reported.
const QLatin1String kFailureMark("ultima-falha.txt");

/// The copies of `catalogue` in its folder, oldest first (the day in the name sorts as text).
QStringList copiesOf(const QString &catalogue)
{
    const QDir folder(DailyBackup::folderOf(catalogue));
    // Only names of the form "<base>-DDDD-DD-DD.fbk" match, so ".parcial" files and the mark file
    // never count as copies.
    const QString pattern =
        QFileInfo(catalogue).completeBaseName() + QStringLiteral("-[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].fbk");
    return folder.entryList({pattern}, QDir::Files, QDir::Name);
}

/// Whether a failure on `day` has been reported already; marks it when not.
bool firstFailureOn(const QString &catalogue, QDate day)
{
    QFile mark(QDir(DailyBackup::folderOf(catalogue)).filePath(kFailureMark));
    const QByteArray text = day.toString(Qt::ISODate).toLatin1();
    // A mark already holding `day` means this day's failure was reported: false. Otherwise the
    // mark is rewritten to `day` and the answer is true; a mark that cannot be written leaves
    // every failure reported.
    if (mark.open(QIODevice::ReadOnly) && mark.readAll().trimmed() == text)
        return false;
    mark.close();
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(text + '\n');
    return true;
}

} // namespace

DailyBackup::DailyBackup(QObject *parent) : QObject(parent) {}

DailyBackup::~DailyBackup()
{
    stop();
}

QString DailyBackup::folderOf(const QString &catalogue)
{
    return QFileInfo(catalogue).absoluteDir().filePath(QStringLiteral("copias"));
}

QString DailyBackup::fileFor(const QString &catalogue, QDate day)
{
    return QDir(folderOf(catalogue))
        .filePath(QFileInfo(catalogue).completeBaseName() + QLatin1Char('-') + day.toString(Qt::ISODate) +
                  QStringLiteral(".fbk"));
}

bool DailyBackup::running() const
{
    return thread_ && thread_->isRunning();
}

bool DailyBackup::start(const QString &catalogue, QDate today)
{
    // Refused while a backup runs, for an empty name, for a catalogue on a server, or when the
    // catalogue is not an existing file here.
    if (running() || catalogue.isEmpty() || db::CatalogueLocation(catalogue).isRemote() ||
        !QFileInfo(catalogue).isFile())
        return false;
    const QString file = fileFor(catalogue, today);
    // The final name appears only after a complete backup, because the worker writes under
    // ".parcial" and renames at the end. A failed day is therefore tried again at the next start.
    if (QFileInfo::exists(file))
        return false;
    // A previous stop() left it set; without clearing it, the new run would cancel at once.
    cancel_ = false;
    thread_ = QThread::create([this, catalogue, file, today] {
        QElapsedTimer timer;
        timer.start();
        QString error;
        const QString partial = file + QStringLiteral(".parcial");
        try {
            if (!QDir().mkpath(folderOf(catalogue)))
                throw ServiceError(QStringLiteral("não foi possível criar a pasta ") + folderOf(catalogue), 0);
            Options options;
            options.cancel = &cancel_;
            backupCatalogue(catalogue, partial, options);
            if (!QFile::rename(partial, file))
                throw ServiceError(QStringLiteral("não foi possível dar o nome final à cópia ") + file, 0);
        } catch (const Cancelled &) {
            // A cancelled run removes its partial file and queues nothing; stop() reaps the
            // thread.
            QFile::remove(partial);
            return;
        } catch (const ServiceError &e) {
            error = e.text();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Any failure, the rename included, leaves no partial file behind.
        if (!error.isEmpty())
            QFile::remove(partial);
        const qint64 elapsed = timer.elapsed();
        // Queued to this object's thread, so done() and both signals run there rather than on the
        // worker.
        QMetaObject::invokeMethod(
            this, [=, this] { done(catalogue, file, today, error, elapsed); }, Qt::QueuedConnection);
    });
    thread_->setParent(this);
    thread_->setObjectName(QStringLiteral("copia diaria"));
    thread_->start(QThread::LowPriority);
    return true;
}

void DailyBackup::done(const QString &catalogue, const QString &file, QDate today, const QString &error,
                       qint64 milliseconds)
{
    // The queued call is the worker's last step, so wait() returns promptly. thread_ is null when
    // stop() has already reaped it.
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    if (!error.isEmpty()) {
        if (firstFailureOn(catalogue, today))
            emit failed(QStringLiteral("Não foi possível fazer a cópia de segurança diária do catálogo:\n%1\n\n"
                                       "O catálogo não foi alterado. Verifique se o disco tem espaço livre e se "
                                       "a pasta %2 pode ser escrita, ou faça uma cópia à mão com "
                                       "\"talerium-catalogue backup\".")
                            .arg(error, QDir::toNativeSeparators(folderOf(catalogue))));
        return;
    }
    QStringList copies = copiesOf(catalogue);
    // Names sort oldest first, so removing from the front keeps the newest kKept: with eight
    // copies, only the first goes.
    while (copies.size() > kKept)
        QFile::remove(QDir(folderOf(catalogue)).filePath(copies.takeFirst()));
    emit finished(file, milliseconds);
}

void DailyBackup::stop()
{
    if (!thread_)
        return;
    // readLines checks the flag at least once a second; the worker then removes its partial file
    // and returns, and wait() returns with it.
    cancel_ = true;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

} // namespace tal::backup

/*
 * Drives Firebird's services manager for backup, restore and validation. Each operation goes
 * through run(), which resolves the catalogue into a Target and turns engine exceptions into
 * ServiceError. Inside it a ServiceRun attaches to the manager, starts one action from a start
 * buffer, reads the report until the service has ended, and detaches on destruction. Every
 * attachment sets a process-wide flag that finishProcess() reads to choose how the process ends.
 */
#include "data/backup/services.h"

#include "data/db/cataloguelocation.h"
#include "data/db/fbhandles.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Firebird;

namespace tal::backup {

namespace {

using fb::master;
using fb::Owned;
using fb::Ref;
using fb::Status;

// Set by every ServiceRun and never cleared; atomic because services run on worker threads.
std::atomic_bool servicesUsed{false};

int firstCode(IStatus *status)
{
    const ISC_STATUS *v = status->getErrors();
    // A code only when the vector opens with an engine code; 0 otherwise.
    return v[0] == isc_arg_gds ? int(v[1]) : 0;
}

QString statusText(IStatus *status)
{
    char buffer[2048] = {};
    // One byte less than the buffer is offered, so the zeroed last byte keeps the text terminated.
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer - 1, status);
    QString text = QString::fromLocal8Bit(buffer);
    // Trailing newlines are trimmed so the text sits cleanly inside longer messages.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

/// One attachment to a services manager, one action started on it, its report read line by line.
class ServiceRun {
public:
    ServiceRun(const Target &target, const db::Credentials &credentials)
    {
        // Set before attaching, so even a failed attach counts as the engine having been used.
        servicesUsed = true;
        Status st;
        Owned<IXpbBuilder> spb(master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
        spb->insertString(&st, isc_spb_user_name, credentials.user.toUtf8().constData());
        spb->insertString(&st, isc_spb_password, credentials.password.toUtf8().constData());
        Ref<IProvider> provider(master()->getDispatcher());
        service_.reset(provider->attachServiceManager(&st, target.manager.toUtf8().constData(),
                                                      spb->getBufferLength(&st), spb->getBuffer(&st)));
    }

    ~ServiceRun()
    {
        if (!service_)
            return;
        try {
            Status st;
            // On success detach() has freed the handle, hence the release; on an exception the Ref
            // still owns it.
            service_->detach(&st);
            (void)service_.release(); // detach() released it
        } catch (const FbException &) {
            // the handle goes with release() below
        }
    }

    void start(IXpbBuilder *spb)
    {
        Status st;
        service_->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
    }

    /// Reads the report until the service ends, each line to `onLine`.
    void readLines(const Options &options)
    {
        Status st;
        const unsigned char items[] = {isc_info_svc_line};
        // A second's wait at most for each line, so that a cancel is seen in time.
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        unsigned char buffer[16384];
        for (;;) {
            if (options.cancel && options.cancel->load())
                throw Cancelled();
            service_->query(&st, sizeof send, send, sizeof items, items, sizeof buffer, buffer);
            bool more = false;
            // Walks the reply item by item. A line item carries a two-byte little-endian length
            // and then the text; a zero length means the report is over.
            for (const unsigned char *p = buffer; p < buffer + sizeof buffer && *p != isc_info_end;) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    const auto length = unsigned(p[0] | (p[1] << 8));
                    p += 2;
                    if (length > 0) {
                        more = true;
                        if (options.onLine)
                            options.onLine(
                                QString::fromLocal8Bit(reinterpret_cast<const char *>(p), int(length)).trimmed());
                    }
                    p += length;
                } else if (item == isc_info_svc_timeout) {
                    more = true; // no line within the wait; the service still runs
                } else if (item == isc_info_truncated || item == isc_info_data_not_ready) {
                    more = true;
                } else {
                    // Any other item ends the walk. Unless a line or a pending wait set `more`,
                    // reading then stops.
                    break;
                }
            }
            if (!more)
                break;
        }
        // Reached only when no cancel was seen and the report is exhausted.
        waitUntilEnded(options);
    }

    /// The report ends before the service's thread does: wait for it, so that nothing of the
    /// service is left running when the attachment goes.
    void waitUntilEnded(const Options &options)
    {
        Status st;
        const unsigned char items[] = {isc_info_svc_running};
        unsigned char buffer[64];
        for (;;) {
            service_->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            // Returns once the reply does not open with the running item or the flag it reports is
            // clear.
            if (buffer[0] != isc_info_svc_running || buffer[3] == 0)
                return;
            if (options.cancel && options.cancel->load())
                throw Cancelled();
            // Polls every 20 ms, so a cancel is still seen quickly while the service finishes.
            QThread::msleep(20);
        }
    }

private:
    Ref<IService> service_;
};

Owned<IXpbBuilder> startBuffer(unsigned char action)
{
    Status st;
    Owned<IXpbBuilder> spb(master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0));
    // The action tag opens the start buffer; callers append its parameters after it.
    spb->insertTag(&st, action);
    return spb;
}

template <typename Body> void run(const QString &catalogue, Body &&body)
{
    try {
        body(Target::of(catalogue));
    } catch (const FbException &e) {
        // Callers then only need to catch ServiceError, which keeps the engine's text and its
        // first code.
        throw ServiceError(statusText(e.getStatus()), firstCode(e.getStatus()));
    }
}

QByteArray path8(const QString &path)
{
    // Paths go to the engine in the local 8-bit encoding.
    return path.toLocal8Bit();
}

} // namespace

ServiceError::ServiceError(const QString &text, int code)
    : std::runtime_error(text.toStdString()), text_(text), code_(code)
{
}

Target Target::of(const QString &catalogue)
{
    const db::CatalogueLocation location(catalogue);
    Target t;
    t.local = !location.isRemote();
    t.manager = location.serviceManager();
    // A local catalogue is made absolute; a remote one keeps the path the server sees.
    t.database = t.local ? QFileInfo(catalogue).absoluteFilePath() : location.path();
    return t;
}

namespace {

/// Backup and restore are one service in two directions: a catalogue and a backup file (made
/// absolute when on this machine; a path on the server otherwise), the report line by line.
void copyService(unsigned char action, const QString &catalogue, const QString &file, int flags, const Options &options)
{
    run(catalogue, [&](const Target &target) {
        // The backup file is made absolute only on this machine; for a server it is passed as
        // given.
        const QString fbk = target.local ? QFileInfo(file).absoluteFilePath() : file;
        ServiceRun service(target, options.credentials);
        Status st;
        Owned<IXpbBuilder> spb = startBuffer(action);
        spb->insertString(&st, isc_spb_dbname, path8(target.database).constData());
        spb->insertString(&st, isc_spb_bkp_file, path8(fbk).constData());
        // Options are written only when set: backup passes 0, restore passes isc_spb_res_create.
        if (flags != 0)
            spb->insertInt(&st, isc_spb_options, flags);
        spb->insertInt(&st, isc_spb_verbint, 20000);
        // The report is read right after the start. ServiceRun's destructor detaches when the
        // lambda leaves, an exception included.
        service.start(spb.get());
        service.readLines(options);
    });
}

} // namespace

void backupCatalogue(const QString &catalogue, const QString &file, const Options &options)
{
    copyService(isc_action_svc_backup, catalogue, file, 0, options);
}

void restoreCatalogue(const QString &file, const QString &catalogue, const Options &options)
{
    copyService(isc_action_svc_restore, catalogue, file, isc_spb_res_create, options);
}

QStringList checkCatalogue(const QString &catalogue, const Options &options)
{
    // The validation reports what it found as the service's error: its summary and one line a
    // kind of error with the count.
    constexpr int kValidationSummary = 335740952;
    QStringList problems;
    try {
        run(catalogue, [&](const Target &target) {
            ServiceRun service(target, options.credentials);
            Status st;
            Owned<IXpbBuilder> spb = startBuffer(isc_action_svc_repair);
            spb->insertString(&st, isc_spb_dbname, path8(target.database).constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
            // A copy of the caller's options whose sink collects each line and still forwards it
            // to the caller's sink.
            Options reading = options;
            reading.onLine = [&](const QString &line) {
                problems.append(line);
                if (options.onLine)
                    options.onLine(line);
            };
            service.start(spb.get());
            service.readLines(reading);
        });
    } catch (const ServiceError &e) {
        // Any error other than the validation summary is rethrown unchanged.
        if (e.code() != kValidationSummary)
            throw;
        const QStringList lines = e.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString line : lines) {
            // A leading '-' is stripped and inner whitespace is collapsed, so each entry reads
            // like a report line.
            if (line.startsWith(QLatin1Char('-')))
                line.remove(0, 1);
            problems.append(line.simplified());
        }
    }
    return problems;
}

int finishProcess(int code)
{
    // Without any service, the normal return from main() ends the process.
    if (!servicesUsed.load())
        return code;
    // _exit skips atexit handlers and stdio flushing, hence the flush of every output stream
    // first.
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace tal::backup

#include "runend.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <csignal>
#include <pthread.h>
#include <thread>

namespace tal {

namespace {

sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    return set;
}

void post(int signalNumber)
{
    QMetaObject::invokeMethod(
        &RunEnd::instance(), [signalNumber] { RunEnd::instance().request(signalNumber); }, Qt::QueuedConnection);
}

/// The embedded engine catches SIGINT and SIGTERM itself and, before shutting every attachment
/// down and calling exit() from its own thread, asks for confirmation. Should a signal ever reach
/// its handler, we refuse and end the run our own way.
int onEngineShutdown(const int reason, const int mask, void *)
{
    if (reason != fb_shutrsn_signal || !(mask & fb_shut_confirmation))
        return 0;
    post(SIGTERM);
    return 1;
}

} // namespace

void RunEnd::blockSignals()
{
    const sigset_t set = endSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

RunEnd &RunEnd::instance()
{
    static RunEnd *one = new RunEnd; // lives to the end of the process, as the waiting thread does
    return *one;
}

void RunEnd::install()
{
    if (installed_)
        return;
    installed_ = true;
    // The signals stay blocked in every thread and are taken by this one alone: a signal handled
    // inside one of the engine's threads leaves it spinning when the catalogue is detached.
    std::thread([] {
        const sigset_t set = endSignals();
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&set, &signalNumber) == 0)
                post(signalNumber);
        }
    }).detach();

    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, onEngineShutdown, fb_shut_confirmation, nullptr);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The desktop session is ending: no question may hold the logout up.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
            sessionEnding_ = true;
            request(SIGTERM);
        });
    }
}

void RunEnd::request(int signalNumber)
{
    if (signal_ != 0)
        return; // a second signal while ending changes nothing
    signal_ = signalNumber;
    emit endRequested(signalNumber);
}

} // namespace tal

// bench_dailybackup CATALOGUE [--stop-after SECONDS]: the daily backup as the program runs it, on an
// existing local catalogue (for example the 1,000,000-coin one): the main window, the login, then
// the backup in the background while a 10 ms timer measures how late the window's event loop
// answers. Prints the backup's time and the timer's lateness (median, 99th percentile, worst).
// With --stop-after, the end of the run is asked for after that many seconds, as SIGTERM does,
// and the time until the backup has given way is printed.
// The copy goes into "copias" beside the catalogue and is left there.

#include "app/Uprincipal.h"
#include "data/backup/dailybackup.h"
#include "data/backup/services.h"
#include "data/db/lockfolder.h"
#include "ui/formkit/messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tal;

namespace {

class Quiet final : public Messages {
public:
    QMessageBox::StandardButton ask(QWidget *, const MessageRequest &r) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return QMessageBox::Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    void openWithDesktop(const QUrl &) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    db::chooseLockFolder(); // as the program does
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the daily backup of an existing local catalogue as the program runs it, and how late the\n"
        "window's event loop answers meanwhile. The copy goes into \"copias\" beside the catalogue."));
    parser.addHelpOption();
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Asks the run to end after SECONDS, as SIGTERM does."),
                                       QStringLiteral("SECONDS"));
    parser.addOption(stopAfter);
    parser.addPositionalArgument(QStringLiteral("CATALOGUE"), QStringLiteral("an existing local catalogue"));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString catalogue = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    setMessages(std::make_unique<Quiet>());

    QTemporaryDir work;
    QFile ini(work.filePath(QStringLiteral("ini.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("CAMINHO_BD\r\n" + catalogue.toLocal8Bit() + "\r\n");
    ini.close();
    QDir::setCurrent(work.path());
    setApplicationFolder(work.path());
    QFile::remove(backup::DailyBackup::fileFor(catalogue, QDate::currentDate()));

    int code = 0;
    {
        TFprincipal window;
        backup::DailyBackup daily;
        window.afterLogin = [&] { daily.start(window.IBODatabase1().database()); };
        window.show();

        std::vector<qint64> lateness;
        QElapsedTimer clock;
        qint64 expected = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            lateness.push_back(std::max<qint64>(0, now - expected));
            expected = now + 10'000'000;
        });
        QElapsedTimer backupTime;
        QObject::connect(&daily, &backup::DailyBackup::finished, [&](const QString &file, qint64 ms) {
            std::printf("backup: %.1f s (%lld ms measured by the worker) -> %s, %.0f MB\n",
                        double(backupTime.elapsed()) / 1000.0, ms, qPrintable(file),
                        double(QFileInfo(file).size()) / 1048576.0);
            QCoreApplication::exit(0);
        });
        QObject::connect(&daily, &backup::DailyBackup::failed, [&](const QString &message) {
            std::printf("backup failed: %s\n", qPrintable(message));
            QCoreApplication::exit(1);
        });
        if (parser.isSet(stopAfter)) {
            QTimer::singleShot(int(parser.value(stopAfter).toDouble() * 1000), [&] {
                QElapsedTimer stopping;
                stopping.start();
                daily.stop();
                std::printf("asked to end after %s s: the backup gave way in %lld ms\n",
                            qPrintable(parser.value(stopAfter)), stopping.elapsed());
                QCoreApplication::exit(0);
            });
        }

        clock.start();
        backupTime.start();
        window.cxButton1Click(); // the login starts the backup
        expected = clock.nsecsElapsed() + 10'000'000;
        tick.start(10);
        code = app.exec();
        tick.stop();
        daily.stop();

        std::sort(lateness.begin(), lateness.end());
        if (!lateness.empty()) {
            auto at = [&](double q) { return double(lateness[size_t(q * double(lateness.size() - 1))]) / 1e6; };
            std::printf("event loop during the backup: %zu ticks of 10 ms; lateness median %.2f ms, "
                        "99th percentile %.2f ms, worst %.2f ms\n",
                        lateness.size(), at(0.5), at(0.99), double(lateness.back()) / 1e6);
        }
    }
    std::fflush(stdout);
    return backup::finishProcess(code);
}

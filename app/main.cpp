// Project1: the program's entry.
#include "app/Uprincipal.h"
#include "app/areas.h"
#include "app/catalogueupkeep.h"
#include "app/qttexts.h"
#include "app/runend.h"
#include "data/backup/dailybackup.h"
#include "data/backup/services.h"
#include "data/db/lockfolder.h"
#include "ui/formkit/messages.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tal::RunEnd::blockSignals(); // before any thread starts, so that none of them takes a signal
    tal::db::chooseLockFolder(); // before the engine's first use, the same folder as talerium-catalogue
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talerium"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talerium"));
    tal::installPortugueseQtTexts(application);

    tal::RunEnd &runEnd = tal::RunEnd::instance();
    runEnd.install(); // before the first attachment, so that a signal never finds it unguarded
    tal::TFprincipal *window = nullptr;
    QObject::connect(&runEnd, &tal::RunEnd::endRequested, &application, [&window] {
        if (window)
            window->endRun();
        else
            QCoreApplication::exit(0); // a box shown while the window is made gives way
    });

    int code = 0;
    {
        tal::TFprincipal Fprincipal; // FormCreate: the user list, the first connection attempt
        window = &Fprincipal;
        tal::wireAreas(Fprincipal);

        // Once the collector is in: a catalogue made elsewhere gets a new one's guarantees (when this
        // user may change it), then the daily copy of a local catalogue starts in the background.
        tal::backup::DailyBackup daily;
        Fprincipal.afterLogin = [&] {
            tal::keepCatalogueUpToDate(&Fprincipal, Fprincipal.IBODatabase1(), tal::session().rights);
            daily.start(Fprincipal.IBODatabase1().database());
        };
        QObject::connect(&daily, &tal::backup::DailyBackup::failed, &Fprincipal,
                         [&Fprincipal](const QString &message) { tal::warn(&Fprincipal, message); });

        // A signal may have come while the main window was being made.
        if (!runEnd.requested()) {
            Fprincipal.show(); // maximised
            code = application.exec();
        }
        daily.stop();
        window = nullptr;
    } // Fprincipal's connection detaches the catalogue here
    return tal::backup::finishProcess(code);
}

// Project1: the program's entry.
#include "app/Uprincipal.h"
#include "app/areas.h"
#include "app/runend.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tal::RunEnd::blockSignals(); // before any thread starts, so that none of them takes a signal
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talerium"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talerium"));

    tal::RunEnd &runEnd = tal::RunEnd::instance();
    runEnd.install(); // before the first attachment, so that a signal never finds it unguarded
    tal::TFprincipal *window = nullptr;
    QObject::connect(&runEnd, &tal::RunEnd::endRequested, &application, [&window] {
        if (window)
            window->endRun();
        else
            QCoreApplication::exit(0); // a box shown while the window is made gives way
    });

    tal::TFprincipal Fprincipal; // FormCreate: the user list, the first connection attempt
    window = &Fprincipal;
    tal::wireAreas(Fprincipal);
    if (runEnd.requested())
        return 0;      // asked to end while the main window was being made
    Fprincipal.show(); // maximised
    const int code = application.exec();
    // Fprincipal goes out of scope next: its connection detaches the catalogue.
    return code;
}

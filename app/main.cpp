// Project1: the program's entry.
#include "app/Uprincipal.h"
#include "app/areas.h"
#include "app/qttexts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talerium"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talerium"));
    tal::installPortugueseQtTexts(application);

    tal::TFprincipal Fprincipal; // FormCreate: the user list, the first connection attempt
    tal::wireAreas(Fprincipal);
    Fprincipal.show(); // maximised
    return application.exec();
}

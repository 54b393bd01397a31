/*
 * Installs Qt's Portuguese translations from Qt's own translations folder. For each catalogue,
 * Portugal is tried before Brazil. A translator that loads and installs is kept, parented to the
 * application. A failed translator is deleted, and a success stops the search for that catalogue,
 * so the two territories are never stacked.
 */
#include "qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tal {

bool installPortugueseQtTexts(QCoreApplication &application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qtbase holds the message boxes' buttons; qt_ is the catalogue that older packages ship whole.
    for (const char *catalogue : {"qtbase", "qt"}) {
        for (const QLocale::Territory territory : {QLocale::Portugal, QLocale::Brazil}) {
            auto *translator = new QTranslator(&application);
            if (translator->load(QLocale(QLocale::Portuguese, territory), QString::fromLatin1(catalogue),
                                 QStringLiteral("_"), folder) &&
                QCoreApplication::installTranslator(translator)) {
                any = true;
                break;
            }
            delete translator;
        }
    }
    return any;
}

} // namespace tal

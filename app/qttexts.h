#pragma once
// Qt's own texts (the buttons of message boxes, the file dialog) in Portuguese, as the rest of
// the program, whatever the system's language.

class QCoreApplication;

namespace tal {

/// Loads Qt's Portuguese translations (Portugal, else Brazil) into `application`; false when the
/// system has none (the texts then stay in English).
bool installPortugueseQtTexts(QCoreApplication &application);

} // namespace tal

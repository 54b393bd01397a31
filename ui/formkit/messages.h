#pragma once
// The one seam for modal boxes, file dialogs, the desktop's default programs and the program's
// folder. The program installs the real Qt implementations; tests install doubles that answer.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QWidget;

namespace tal {

class PendingCall;

/// A modal question or notice, as the caller asked for it.
struct MessageRequest {
    enum class Kind { Warning, Information, Question, Error };
    Kind kind = Kind::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

/// Every message box and file dialog of the program goes through here.
class Messages {
public:
    virtual ~Messages() = default;
    virtual QMessageBox::StandardButton ask(QWidget *parent, const MessageRequest &request) = 0;
    /// An existing file to open; empty when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter) = 0;
    /// A picture to open, chosen in the picture dialog with its preview (PictureDialog); empty when
    /// the user cancels. `filter` lists the picture types, entries separated by ";;".
    virtual QString openPictureName(QWidget *parent, const QString &caption, const QString &filter);
    /// A file to write, `suggested` proposed (the user confirms replacing one); empty when cancelled.
    /// Doubles that never save anything may leave it: they answer as if cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter)
    {
        Q_UNUSED(parent)
        Q_UNUSED(caption)
        Q_UNUSED(suggested)
        Q_UNUSED(filter)
        return {};
    }
    /// Opens a file or web address with the desktop's default program; the outcome is ignored.
    virtual void openWithDesktop(const QUrl &url) = 0;
    /// The modal wait box "A aguardar o servidor…" with "Cancelar" (which calls call.cancel()),
    /// shown until the call has finished. Without a box, this waits for the call in an event loop.
    virtual void waitForServer(QWidget *parent, PendingCall &call);
};

/// The program's own wait box (what the real seam shows); a test double may show it too.
void showWaitBox(QWidget *parent, PendingCall &call);

/// The installed seam; the real one until a test replaces it. A program-wide value on purpose: every
/// box of the program, from any window or rule, goes to one place, which a test replaces as a whole.
Messages &messages();
/// Installs `replacement` (tests); null restores the real one.
void setMessages(std::unique_ptr<Messages> replacement);

/// Warning box with the single button OK.
void warn(QWidget *parent, const QString &text);
/// Information box with the single button OK.
void inform(QWidget *parent, const QString &text);
/// Yes/No question shown as a warning or an information box; true on Yes.
bool askYesNo(QWidget *parent, const QString &text, MessageRequest::Kind kind,
              QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
/// The standard error box: title "Talerium", error icon, OK; a full stop is added when the
/// text's last character sorts after '.'.
void showError(QWidget *parent, const QString &text);
QString withFullStop(const QString &text);

/// The folder of the running executable (photo store, manual); tests may point it elsewhere.
QString applicationFolder();
void setApplicationFolder(const QString &folder);
/// Where the program keeps what it writes beside itself (the photo store): the executable's folder
/// where that may be written (a copy run from its build folder, a Windows-style install), else the
/// collector's data folder (~/.local/share/Talerium) for an installed program. A folder under /usr
/// belongs to the system's packages and is never written, not even by root.
QString programDataFolder();

} // namespace tal

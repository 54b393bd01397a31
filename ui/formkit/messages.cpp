/*
 * Implements the messages seam: one program-wide Messages object, a QtMessages until setMessages
 * replaces it, through which warn, inform, askYesNo and showError send their requests. It also
 * holds the wait box for pending server calls and the folder lookups. Boxes and dialogs are made
 * on the heap and held by a QPointer, so a parent window destroyed during their nested event loop
 * takes them along, and each caller tests the pointer before touching them again.
 */
#include "ui/formkit/messages.h"

#include "ui/formkit/serverwait.h"

#include "ui/formkit/picturedialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace tal {

namespace {

QString appTitle();

class QtMessages final : public Messages {
public:
    QMessageBox::StandardButton ask(QWidget *parent, const MessageRequest &r) override
    {
        // Indexed by MessageRequest::Kind, so its order must follow Warning, Information,
        // Question, Error; Error gets the critical icon.
        static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::Critical};
        // On the heap: a window that goes away while its box is open takes the box with it.
        const QPointer<QMessageBox> box = new QMessageBox(icons[int(r.kind)], r.title, r.text, r.buttons, parent);
        if (r.defaultButton != QMessageBox::NoButton)
            box->setDefaultButton(r.defaultButton);
        if (r.escapeButton != QMessageBox::NoButton)
            box->setEscapeButton(r.escapeButton);
        // Centred on the screen, not on the window that asks (which may not be shown yet).
        box->adjustSize();
        // Without a parent the primary screen is used; with no screen at all, the box keeps Qt's
        // own placement.
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen)
            box->move(screen->availableGeometry().center() - box->rect().center());
        const int answer = box->exec();
        if (box.isNull())
            return r.escapeButton; // closed with its window: as if Escape were pressed
        // Deleted at once; otherwise it would live on as a child of its parent, or with no parent
        // at all.
        delete box.data();
        return QMessageBox::StandardButton(answer);
    }

    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }

    QString openPictureName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        const QPointer<PictureDialog> dialog = new PictureDialog(parent, caption, filter);
        // The pointer is tested after exec because the parent may have destroyed the dialog during
        // it; the && stops before selectedFiles is read from a dialog that is gone.
        const bool chosen = dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
        const QString file = chosen ? dialog->selectedFiles().constFirst() : QString();
        delete dialog.data(); // null when it went with its window
        return file;
    }

    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    }

    void openWithDesktop(const QUrl &url) override { QDesktopServices::openUrl(url); }

    void waitForServer(QWidget *parent, PendingCall &call) override { showWaitBox(parent, call); }
};

// A function-local static, created on first use and kept until setMessages assigns another
// instance, which destroys the previous one.
std::unique_ptr<Messages> &installed()
{
    static std::unique_ptr<Messages> instance = std::make_unique<QtMessages>();
    return instance;
}

QString &folderOverride()
{
    static QString folder;
    return folder;
}

QString appTitle()
{
    return QStringLiteral("Talerium");
}

} // namespace

void showWaitBox(QWidget *parent, PendingCall &call)
{
    // On the heap, as every box: a window that goes away meanwhile takes it along.
    const QPointer<QDialog> box = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box->setObjectName(QStringLiteral("Aguardar_servidor"));
    box->setWindowTitle(appTitle());
    box->setModal(true);
    auto *label = new QLabel(QStringLiteral("A aguardar o servidor…"), box);
    label->setObjectName(QStringLiteral("Label_aguardar"));
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), box);
    cancel->setObjectName(QStringLiteral("Cancelar"));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    layout->addLayout(row);
    // The label and button are children of the box, and the box is the connection's context, so
    // the raw pointers stay valid while the lambda can run. `call` is captured by reference; this
    // function returns only once the call has finished.
    QObject::connect(cancel, &QPushButton::clicked, box, [&call, label, cancel] {
        call.cancel();
        label->setText(QStringLiteral("A cancelar…"));
        cancel->setEnabled(false);
    });
    // The call's end accepts the box, which ends its exec.
    QObject::connect(&call, &PendingCall::finished, box, &QDialog::accept);
    // Escape or the window's close button cancel as "Cancelar" does; the box stays until the
    // call has really ended.
    while (box && !call.isFinished()) {
        // A reject (Escape, the close button) while the call runs clicks Cancelar, which cancels
        // and disables the button; the loop then shows the box again. An accept after the end, or
        // a destroyed box, ends the loop.
        if (box->exec() != QDialog::Accepted && box && !call.isFinished())
            cancel->click();
    }
    delete box.data();
    // The second isFinished check comes after the connect, so a finish signalled between the first
    // check and the connect does not leave the loop waiting forever.
    if (!call.isFinished()) { // the box went with its window: the call is still waited for
        call.cancel();
        QEventLoop loop;
        QObject::connect(&call, &PendingCall::finished, &loop, &QEventLoop::quit);
        if (!call.isFinished())
            loop.exec();
    }
}

// No box here: a local loop quits on finished, connected before the isFinished check for the same
// reason as above.
void Messages::waitForServer(QWidget *, PendingCall &call)
{
    QEventLoop loop;
    QObject::connect(&call, &PendingCall::finished, &loop, &QEventLoop::quit);
    if (!call.isFinished())
        loop.exec();
}

// Falls back to the plain file dialog, so a double need only answer openFileName.
QString Messages::openPictureName(QWidget *parent, const QString &caption, const QString &filter)
{
    return openFileName(parent, caption, filter);
}

Messages &messages()
{
    return *installed();
}

void setMessages(std::unique_ptr<Messages> replacement)
{
    installed() = replacement ? std::move(replacement) : std::make_unique<QtMessages>();
}

void warn(QWidget *parent, const QString &text)
{
    messages().ask(
        parent, {MessageRequest::Kind::Warning, appTitle(), text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

void inform(QWidget *parent, const QString &text)
{
    messages().ask(parent, {MessageRequest::Kind::Information, appTitle(), text, QMessageBox::Ok, QMessageBox::Ok,
                            QMessageBox::Ok});
}

bool askYesNo(QWidget *parent, const QString &text, MessageRequest::Kind kind,
              QMessageBox::StandardButton defaultButton)
{
    // No is the escape answer, so a box closed by Escape, or with its window, counts as No.
    return messages().ask(parent, {kind, appTitle(), text, QMessageBox::Yes | QMessageBox::No, defaultButton,
                                   QMessageBox::No}) == QMessageBox::Yes;
}

QString withFullStop(const QString &text)
{
    QString result = text;
    // Compares the last character's code with '.': "gravado" ends in 'o', which sorts after it,
    // giving "gravado."; text ending in '.', '!' or ')' sorts at or before it and is left as it
    // is.
    if (!result.isEmpty() && result.back() > QLatin1Char('.'))
        result.append(QLatin1Char('.'));
    return result;
}

void showError(QWidget *parent, const QString &text)
{
    messages().ask(parent, {MessageRequest::Kind::Error, appTitle(), withFullStop(text), QMessageBox::Ok,
                            QMessageBox::Ok, QMessageBox::Ok});
}

QString applicationFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void setApplicationFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString programDataFolder()
{
    const QString folder = applicationFolder();
    const QFileInfo info(folder);
    // The absolute path is tested, so a relative folder that resolves under /usr/ is caught as
    // well.
    const bool system = info.absoluteFilePath().startsWith(QLatin1String("/usr/"));
    if (info.isDir() && info.isWritable() && !system)
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace tal

/*
 * Routes every dialog through one replaceable Messages object. The helpers warn, inform, askYesNo
 * and showError build a MessageRequest with the application title and pass it to messages(), which
 * shows Qt dialogs by default and can be swapped with setMessages. Also decides which folder the
 * program runs from and where it may write its data.
 */
#include "messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace tal {

namespace {

class QtMessages final : public Messages {
public:
    QMessageBox::StandardButton ask(QWidget *parent, const MessageRequest &r) override
    {
        // Indexed by the request kind's underlying value, so this order must follow the order of
        // MessageRequest::Kind.
        static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::Critical};
        QMessageBox box(icons[int(r.kind)], r.title, r.text, r.buttons, parent);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        if (r.escapeButton != QMessageBox::NoButton)
            box.setEscapeButton(r.escapeButton);
        // Centred on the screen, not on the window that asks (which may not be shown yet).
        box.adjustSize();
        // Without a parent the primary screen is used; when no screen is found, the box stays
        // where Qt places it.
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen)
            box.move(screen->availableGeometry().center() - box.rect().center());
        return QMessageBox::StandardButton(box.exec());
    }

    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }

    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    }

    void openWithDesktop(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

std::unique_ptr<Messages> &installed()
{
    // Created on first use; returning the reference lets setMessages replace it in place.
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

Messages &messages()
{
    return *installed();
}

void setMessages(std::unique_ptr<Messages> replacement)
{
    // A null replacement restores the Qt dialogs rather than leaving no handler.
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
    // Escape always answers No, whatever the default button.
    return messages().ask(parent, {kind, appTitle(), text, QMessageBox::Yes | QMessageBox::No, defaultButton,
                                   QMessageBox::No}) == QMessageBox::Yes;
}

QString withFullStop(const QString &text)
{
    QString result = text;
    // Appends a full stop only when the last character's code is above '.'. So "Falhou" becomes
    // "Falhou.", while text ending in '.', '!' or ')' is left as it is.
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
    // An empty override means the executable's own folder.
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
    // A folder under /usr/ counts as the system's, so data goes to the per-user application data
    // location even when that folder is writable.
    const bool system = info.absoluteFilePath().startsWith(QLatin1String("/usr/"));
    if (info.isDir() && info.isWritable() && !system)
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace tal

#pragma once
// A stand-in for the message boxes, file dialogs and desktop calls: it records what the program
// asked and answers as the test told it to.

#include "ui/formkit/messages.h"

#include <QList>

#include <functional>

namespace tal {
class PictureDialog;
}

namespace tal::test {

class FakeMessages : public Messages {
public:
    /// Every box asked for, in order.
    QList<MessageRequest> requests;
    /// Every file or address handed to the desktop.
    QList<QUrl> opened;
    /// Captions of the file dialogs asked for.
    QList<QString> fileDialogs;

    /// How a box is answered: by `responder` when set (it may also look at the screen while the
    /// box is "shown"); else by the answers queued, one per box; else by `defaultAnswer`; and when
    /// that is NoButton, by the box's default button, as if Enter were pressed.
    std::function<QMessageBox::StandardButton(const MessageRequest &)> responder;
    QList<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
    /// What every file dialog returns (empty: cancelled).
    QString fileName;
    /// When set, the picture dialog is the real one, shown without blocking: the responder works it
    /// as the user would (choosing a file, looking at its preview) and gives what the dialog returns.
    std::function<QString(PictureDialog &)> pictureResponder;

    QMessageBox::StandardButton ask(QWidget *parent, const MessageRequest &request) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    /// Recorded among the file dialogs; answered by `pictureResponder`, else by `fileName`.
    QString openPictureName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;
    void openWithDesktop(const QUrl &url) override;
    /// The wait box: counted, then answered with "Cancelar" when `cancelWait` is set (after
    /// `onWait` has looked at the screen), and held until the call has finished.
    void waitForServer(QWidget *parent, PendingCall &call) override;
    int waitBoxes = 0;
    bool cancelWait = false;
    /// Shows the program's real wait box instead (the test clicks its "Cancelar" itself).
    bool realWaitBox = false;
    std::function<void()> onWait;

    /// The texts of the boxes asked for, in order.
    QStringList texts() const;
    /// How many boxes of `kind` were asked for.
    int count(MessageRequest::Kind kind) const;
    /// Forgets what was recorded (not the answers still queued).
    void clear();
};

/// Installs a FakeMessages for the lifetime of this object, then restores the real boxes.
class ScopedFakeMessages {
public:
    ScopedFakeMessages();
    ~ScopedFakeMessages();
    ScopedFakeMessages(const ScopedFakeMessages &) = delete;
    ScopedFakeMessages &operator=(const ScopedFakeMessages &) = delete;
    FakeMessages *operator->() const { return fake_; }
    FakeMessages &operator*() const { return *fake_; }

private:
    FakeMessages *fake_;
};

} // namespace tal::test

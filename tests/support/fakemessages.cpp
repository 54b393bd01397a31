#include "fakemessages.h"

#include "ui/formkit/picturedialog.h"
#include "ui/formkit/serverwait.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tal::test {

namespace {

/// Shows `box` as a real box or dialog is shown: modal, in an event loop of its own, taking the
/// focus from the window behind it. What a real box lets happen meanwhile (an editor that loses
/// its focus and closes, deferred deletions, timers) happens here too. `answer` runs from inside
/// that loop once the box is the active window (or after a bounded wait where no window activates).
void runModal(QDialog *box, const std::function<void()> &answer, bool closeWhenAnswered = true)
{
    if (!box) { // a program without windows: the nested loop alone
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            answer();
            if (closeWhenAnswered)
                loop.quit();
        });
        if (closeWhenAnswered)
            loop.exec();
        else
            answer();
        return;
    }
    QPointer<QDialog> guard(box);
    // The window the box is shown over: the active one, else the one it was asked from.
    QPointer<QWidget> behind = QApplication::activeWindow();
    if (!behind && box->parentWidget())
        behind = box->parentWidget()->window();
    box->setWindowModality(Qt::ApplicationModal);
    int turns = 0;
    std::function<void()> whenActive;
    whenActive = [&] {
        if (!guard)
            return;
        if (!box->isActiveWindow() && ++turns < 50) {
            QTimer::singleShot(0, box, whenActive);
            return;
        }
        answer();
        if (closeWhenAnswered && guard && box->isVisible())
            box->done(QDialog::Accepted);
    };
    QTimer::singleShot(0, box, whenActive);
    box->exec();
    delete guard.data(); // null when the window behind it took the box with it
    // The window manager gives the window behind the box its focus back (offscreen, nobody does).
    if (behind && behind->isVisible()) {
        behind->activateWindow();
        for (int turn = 0; turn < 100 && behind && !behind->isActiveWindow(); ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

/// A plain window standing in for a box or a file dialog (named "FakeModalBox", its text in a label);
/// null in a program without windows.
QDialog *standIn(QWidget *parent, const QString &title, const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    auto *box = new QDialog(parent);
    box->setObjectName(QStringLiteral("FakeModalBox"));
    box->setWindowTitle(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(text, box));
    return box;
}

} // namespace

QMessageBox::StandardButton FakeMessages::ask(QWidget *parent, const MessageRequest &request)
{
    requests.append(request);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    runModal(standIn(parent, request.title, request.text), [&] {
        if (responder)
            answer = responder(request);
        else if (!answers.isEmpty())
            answer = answers.takeFirst();
        else if (defaultAnswer != QMessageBox::NoButton)
            answer = defaultAnswer;
        else
            answer = request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    });
    return answer;
}

QString FakeMessages::openFileName(QWidget *parent, const QString &caption, const QString &)
{
    fileDialogs.append(caption);
    runModal(standIn(parent, caption, QString()), [] {});
    return fileName;
}

QString FakeMessages::openPictureName(QWidget *parent, const QString &caption, const QString &filter)
{
    fileDialogs.append(caption);
    if (!pictureResponder) {
        runModal(standIn(parent, caption, QString()), [] {});
        return fileName;
    }
    auto *dialog = new PictureDialog(parent, caption, filter);
    QString chosen;
    runModal(dialog, [&] { chosen = pictureResponder(*dialog); });
    return chosen;
}

QString FakeMessages::saveFileName(QWidget *parent, const QString &caption, const QString &, const QString &)
{
    fileDialogs.append(caption);
    runModal(standIn(parent, caption, QString()), [] {});
    return fileName;
}

void FakeMessages::openWithDesktop(const QUrl &url)
{
    opened.append(url);
}

void FakeMessages::waitForServer(QWidget *parent, PendingCall &call)
{
    ++waitBoxes;
    if (realWaitBox) {
        showWaitBox(parent, call);
        return;
    }
    if (call.isFinished())
        return;
    // Shown until the call has ended, as the real wait box is; `onWait` looks at the screen meanwhile.
    QDialog *box = standIn(parent, QStringLiteral("Talerium"), QStringLiteral("A aguardar o servidor…"));
    if (box)
        QObject::connect(&call, &PendingCall::finished, box, [box] { box->done(QDialog::Accepted); });
    runModal(
        box,
        [&] {
            if (onWait)
                onWait();
            if (cancelWait)
                call.cancel();
            if (box && call.isFinished())
                box->done(QDialog::Accepted);
        },
        false);
    // A box closed before its call ended (the window behind it went away) still waits for the call.
    QEventLoop loop;
    QObject::connect(&call, &PendingCall::finished, &loop, &QEventLoop::quit);
    if (!call.isFinished())
        loop.exec();
}

QStringList FakeMessages::texts() const
{
    QStringList result;
    for (const MessageRequest &r : requests)
        result.append(r.text);
    return result;
}

int FakeMessages::count(MessageRequest::Kind kind) const
{
    int n = 0;
    for (const MessageRequest &r : requests)
        n += r.kind == kind ? 1 : 0;
    return n;
}

void FakeMessages::clear()
{
    requests.clear();
    opened.clear();
    fileDialogs.clear();
}

ScopedFakeMessages::ScopedFakeMessages()
{
    auto fake = std::make_unique<FakeMessages>();
    fake_ = fake.get();
    setMessages(std::move(fake));
}

ScopedFakeMessages::~ScopedFakeMessages()
{
    setMessages(nullptr);
}

} // namespace tal::test

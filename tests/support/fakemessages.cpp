#include "fakemessages.h"

#include "data/forms/serverwait.h"

#include <QEventLoop>
#include "data/forms/picturedialog.h"

namespace tal::test {

QMessageBox::StandardButton FakeMessages::ask(QWidget *, const MessageRequest &request)
{
    requests.append(request);
    if (responder)
        return responder(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (defaultAnswer != QMessageBox::NoButton)
        return defaultAnswer;
    return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
}

QString FakeMessages::openFileName(QWidget *, const QString &caption, const QString &)
{
    fileDialogs.append(caption);
    return fileName;
}

QString FakeMessages::openPictureName(QWidget *parent, const QString &caption, const QString &filter)
{
    fileDialogs.append(caption);
    if (!pictureResponder)
        return fileName;
    PictureDialog dialog(parent, caption, filter);
    dialog.show();
    const QString chosen = pictureResponder(dialog);
    dialog.hide();
    return chosen;
}

QString FakeMessages::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    fileDialogs.append(caption);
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
    if (onWait)
        onWait();
    if (cancelWait)
        call.cancel();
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

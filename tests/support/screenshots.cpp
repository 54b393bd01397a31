#include "screenshots.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace tal::test {

namespace {

/// The folder the pictures go to, made when missing; empty when none is wanted.
QString folder()
{
    const QString folder = qEnvironmentVariable("TALERIUM_SCREENSHOTS");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

} // namespace

bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("TALERIUM_SCREENSHOTS");
}

void screenshot(QWidget *widget, const QString &name)
{
    if (const QString to = folder(); !to.isEmpty())
        widget->grab().save(QDir(to).filePath(name + QStringLiteral(".png")));
}

void keepForLooking(const QString &file, const QString &name)
{
    if (const QString to = folder(); !to.isEmpty()) {
        QFile::remove(QDir(to).filePath(name));
        QFile::copy(file, QDir(to).filePath(name));
    }
}

} // namespace tal::test

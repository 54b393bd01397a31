#include "screenshots.h"

#include <QDir>
#include <QWidget>

namespace tal::test {

void screenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TALERIUM_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace tal::test

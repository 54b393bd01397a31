/*
 * Turns a picture name into a resource path, reads the SVG's own size, and renders it into a
 * transparent pixmap at any requested size, fitted and centred. The icon and side-bar item helpers
 * build on that pixmap.
 */
#include "ui/look/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

namespace tal {

QString artworkPath(const QString &name)
{
    QString path = name;
    // Names without a leading colon get the prefix, and the ".svg" test ignores case: "logo"
    // becomes ":/images/logo.svg", while ":/x.SVG" stays as it is.
    if (!path.startsWith(QLatin1Char(':')))
        path = QStringLiteral(":/images/") + path;
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        path += QLatin1String(".svg");
    return path;
}

QSize artworkSize(const QString &name)
{
    QSvgRenderer renderer(artworkPath(name));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QPixmap artwork(const QString &name, QSize size)
{
    if (size.isEmpty())
        return {};
    QSvgRenderer renderer(artworkPath(name));
    if (!renderer.isValid())
        return {};

    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The buffer is scaled by the screen ratio, so 106x102 at ratio 2 gives 212x204 device pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    // Fit the picture's own proportions into the requested area, centred.
    QSizeF drawn = renderer.viewBoxF().size();
    if (drawn.isEmpty())
        drawn = renderer.defaultSize();
    // A 248x64 view box fitted into 106x102 becomes about 106x27.4, placed about 37.3 pixels down.
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(QPointF((size.width() - drawn.width()) / 2.0, (size.height() - drawn.height()) / 2.0), drawn);

    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    painter.end();
    return pixmap;
}

QPixmap artwork(const QString &name)
{
    // A missing picture gives an invalid size, so the overload above returns a null pixmap.
    return artwork(name, artworkSize(name));
}

QIcon artworkIcon(const QString &name, QSize size)
{
    QIcon icon;
    const QPixmap pixmap = artwork(name, size);
    if (!pixmap.isNull())
        icon.addPixmap(pixmap);
    return icon;
}

QToolButton *sideBarItem(QWidget *parent, const QString &name, const QString &words, int tag)
{
    const QSize picture(106, 102);
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("Barra_menus_") + name);
    button->setProperty("tag", tag);
    button->setToolTip(words);
    button->setAccessibleName(words);
    button->setIcon(artworkIcon(QStringLiteral("sidebar/") + name, picture));
    button->setIconSize(picture);
    button->setFixedSize(picture);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace tal

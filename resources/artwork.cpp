/*
 * Resolves a picture name to an SVG resource path and draws that SVG onto a transparent pixmap or
 * icon at a requested size, fitted with its proportions kept and centred. artworkSize reports the
 * picture's own size, which the one-argument artwork uses.
 */
#include "resources/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace tal {

// A name starting with ':' is used as given; any other gets the ":/images/" prefix, and ".svg" is
// added unless it already ends so in any letter case, so "star" becomes ":/images/star.svg".
QString artworkPath(const QString &name)
{
    QString path = name;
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

    // The pixmap holds size × ratio device pixels but reports size in logical pixels: on a ratio-2
    // screen, a 16×16 request is drawn on 32×32 pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    // Fit the picture's own proportions into the requested area, centred.
    QSizeF drawn = renderer.viewBoxF().size();
    if (drawn.isEmpty())
        drawn = renderer.defaultSize();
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

} // namespace tal

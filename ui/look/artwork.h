#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QToolButton;
class QWidget;

namespace tal {

// The program's pictures live as SVG under ":/images/". A name is the path below that prefix, with or
// without ".svg": "logo", "banner_moedas", "sidebar/fm".

// Resource path of a picture, e.g. ":/images/sidebar/fm.svg".
QString artworkPath(const QString &name);

// The size the picture was drawn for (logo 248x64, side-bar items 106x102, banners 600x64);
// an invalid size when there is no such picture.
QSize artworkSize(const QString &name);

// The picture rendered at the given size on a transparent background, keeping its proportions and
// centred in that size; sharp on high-density screens. A null pixmap when the picture is missing.
QPixmap artwork(const QString &name, QSize size);

// The picture at its own size.
QPixmap artwork(const QString &name);

// An icon holding the picture at the given size.
QIcon artworkIcon(const QString &name, QSize size);

// A picture item of a black side bar: the 106x102 picture "sidebar/NAME" on a flat button named
// "Barra_menus_NAME" with its tag, the words as its tool tip and accessible name, no focus.
QToolButton *sideBarItem(QWidget *parent, const QString &name, const QString &words, int tag);

} // namespace tal

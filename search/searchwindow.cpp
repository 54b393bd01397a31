/*
 * Gives the quick search and data filter dialogs their fixed white Tahoma look with a 64-pixel
 * banner holding a 248×64 logo; WaitCursor holds the application's override cursor for its own
 * lifetime.
 */
#include "searchwindow.h"

#include "ui/look/artwork.h"

#include <QApplication>
#include <QLabel>

namespace tal {

void setUpSearchWindow(QDialog *window, QSize clientSize)
{
    window->setWindowTitle(QString());
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(clientSize);
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, Qt::white);
    window->setPalette(p);
    window->setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *panel = new QLabel(window);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, clientSize.width(), 64);
    panel->setAutoFillBackground(true);
    panel->setPalette(p);
    auto *image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(artwork(QStringLiteral("logo"), QSize(248, 64)));
    image->setGeometry(0, 0, 248, 64);
}

WaitCursor::WaitCursor()
{
    // Override cursors stack: each WaitCursor pushes one and its destructor pops one, so nested
    // ones unwind in order.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace tal

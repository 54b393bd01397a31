#include "app/clickarea.h"

#include <QMouseEvent>

namespace tal {

void ClickArea::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void ClickArea::mouseDoubleClickEvent(QMouseEvent *)
{
    pressed_ = false; // the second press of a double click makes no second click
}

void ClickArea::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

} // namespace tal

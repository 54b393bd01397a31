#include "sidebarkeys.h"
#include "ui/look/colours.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

namespace tal {

namespace {

/// Watches the items for their keys and focus, and the bar for painting the frame of the focused
/// item in the gap around it.
class SideBarKeys : public QObject {
public:
    SideBarKeys(const QList<QToolButton *> &items, QWidget *bar) : QObject(bar), bar_(bar)
    {
        for (QToolButton *item : items)
            items_ << item;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == bar_) {
            if (event->type() == QEvent::Paint && !painting_) {
                // The bar paints itself first; the frame goes over its background.
                painting_ = true;
                QCoreApplication::sendEvent(bar_, event);
                painting_ = false;
                paintFrame();
                return true;
            }
            return false;
        }
        auto *item = qobject_cast<QToolButton *>(watched);
        const qsizetype at = item ? items_.indexOf(item) : -1;
        if (at < 0)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            // A bar too short for its items scrolls to the one the keyboard reached.
            for (QWidget *up = item->parentWidget(); up; up = up->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    area->ensureWidgetVisible(item, 0, kSideBarFocusFrame + 2);
                    break;
                }
            bar_->update();
            break;
        case QEvent::FocusOut:
            bar_->update();
            break;
        case QEvent::KeyPress:
            return key(at, static_cast<QKeyEvent *>(event));
        default:
            break;
        }
        return false;
    }

private:
    bool key(qsizetype at, QKeyEvent *event)
    {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            move(at, -1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            move(at, +1);
            return true;
        case Qt::Key_Home:
            move(-1, +1);
            return true;
        case Qt::Key_End:
            move(items_.size(), -1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (items_[at])
                items_[at]->click();
            return true;
        default:
            return false; // Space clicks as on any button
        }
    }

    /// The next item from `at` in `step`'s direction that can take the focus; the ends stay put.
    void move(qsizetype at, int step)
    {
        for (qsizetype i = at + step; i >= 0 && i < items_.size(); i += step)
            if (items_[i] && items_[i]->isVisible() && items_[i]->isEnabled()) {
                items_[i]->setFocus(Qt::TabFocusReason);
                return;
            }
    }

    void paintFrame()
    {
        for (const QPointer<QToolButton> &item : items_) {
            if (!item || !item->hasFocus())
                continue;
            // A frame in the gap around the picture, one pixel away from it, so the picture stays whole.
            const QRect inner = item->geometry().adjusted(-1, -1, 1, 1);
            const QRect outer =
                inner.adjusted(-kSideBarFocusFrame, -kSideBarFocusFrame, kSideBarFocusFrame, kSideBarFocusFrame);
            QPainter p(bar_);
            p.setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
            p.fillRect(outer, look::kAccent);
        }
    }

    QPointer<QWidget> bar_;
    QList<QPointer<QToolButton>> items_;
    bool painting_ = false;
};

} // namespace

void enableSideBarKeys(const QList<QToolButton *> &items)
{
    if (items.isEmpty() || !items.front()->parentWidget())
        return;
    QWidget *bar = items.front()->parentWidget();
    auto *keys = new SideBarKeys(items, bar);
    bar->installEventFilter(keys);
    for (QToolButton *item : items) {
        item->setFocusPolicy(Qt::TabFocus);
        item->installEventFilter(keys);
    }
    for (qsizetype i = 1; i < items.size(); ++i)
        QWidget::setTabOrder(items[i - 1], items[i]);
}

} // namespace tal

#pragma once

#include <QWidget>

namespace tal {

/// A transparent area that reports clicks (the credit lines of the login panel); a double click
/// counts once.
class ClickArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};

} // namespace tal

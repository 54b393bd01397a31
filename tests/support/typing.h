#pragma once
// Typing into widgets as a person would, accents included (QTest::keyClicks takes ASCII only).

#include <QString>

class QWidget;

namespace tal::test {

/// Sends each character of `text` to `widget` as a key press and release.
void typeText(QWidget *widget, const QString &text);

} // namespace tal::test

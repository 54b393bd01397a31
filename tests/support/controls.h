#pragma once
// A form's controls by object name, as the tests drive them: a control that is not there stops
// the test at once, naming it.

#include <QAnyStringView>
#include <QObject>
#include <QWidget>

namespace tal::test {

template <typename T = QWidget> T *find(const QObject *parent, QAnyStringView name)
{
    const QString objectName = name.toString();
    T *found = parent->findChild<T *>(objectName);
    if (!found)
        qFatal("no control named %s", qPrintable(objectName));
    return found;
}

} // namespace tal::test

#pragma once
// Driving the search and filter forms as a person does: rows filled by typing, buttons clicked,
// results read off the grid.

#include "search/criteriagrid.h"
#include "tests/support/controls.h"
#include "tests/support/typing.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tal::test {

/// Criteria as typed: row name -> text typed (text rows) or entry picked (list rows).
using Criteria = QList<QPair<QString, QString>>;

/// Fills the rows: text typed, list entries picked by typing their descriptions.
inline void fill(QWidget *form, const Criteria &criteria)
{
    for (const auto &[row, text] : criteria) {
        QWidget *editor = find<QWidget>(form, row);
        editor->setFocus();
        auto *box = qobject_cast<CriteriaListBox *>(editor);
        if (box) // a pause since the last letters typed there: the search starts afresh
            box->view()->keyboardSearch(QString());
        typeText(editor, text);
        if (box)
            QCOMPARE(box->currentText(), text);
    }
}

inline void click(QWidget *form, const char *button)
{
    QTest::mouseClick(find<QPushButton>(form, QLatin1String(button)), Qt::LeftButton);
}

inline QTableView *results(QWidget *form)
{
    return find<QTableView>(form, QStringLiteral("cxGrid1DBTableView1"));
}

/// The listed texts of a column, top to bottom, every row fetched.
inline QStringList column(QWidget *form, int c)
{
    QAbstractItemModel *m = results(form)->model();
    while (m->canFetchMore({}))
        m->fetchMore({});
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

inline void doubleClickRow(QWidget *form, int row)
{
    QTableView *view = results(form);
    const QRect rect = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace tal::test

#include "records/itemstore.h"

namespace tal {

namespace {

const QString kPersonalCode = QStringLiteral("COD_PESSOAL");
const QString kPersonalNumber = QStringLiteral("NUM_COD_PESSOAL");

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ItemStore::ItemStore(const ItemKind &kind, db::Connection &connection) : kind_(kind), connection_(connection) {}

QString ItemStore::historyStatement() const
{
    return QStringLiteral("Select * from ") + kind_.data.historyTable + QStringLiteral("\nwhere ") +
           kind_.data.historyLink.toLower() + QStringLiteral("=?\norder by id");
}

void ItemStore::numberItem(Dataset &item)
{
    QString code;
    if (item.state() == Dataset::State::Insert) {
        code = textOf(item.value(kPersonalCode)).trimmed();
    } else if (item.state() == Dataset::State::Edit) {
        const QVariant before = item.oldValue(kPersonalCode);
        const QVariant now = item.value(kPersonalCode);
        const bool same =
            before.isNull() || now.isNull() ? before.isNull() == now.isNull() : before.toString() == now.toString();
        if (same)
            return; // an unchanged code keeps its number
        code = textOf(now).trimmed();
    }
    if (code.isEmpty())
        return; // no code, or a cleared one: the number stays as it is
    // A catalogue of ours numbers the item itself inside the write (its trigger, under a lock on the
    // code), and the form shows the number when it reads the saved item back. Only a catalogue made
    // elsewhere, without that trigger, is numbered here.
    if (catalogueNumbersItems())
        return;
    item.setValue(kPersonalNumber, nextPersonalNumber(code));
}

int ItemStore::nextPersonalNumber(const QString &code)
{
    // Qgeral: the highest number among the saved items with this code.
    const QVariant highest = connection_.scalar(QStringLiteral("Select max(num_cod_pessoal)as num from ") +
                                                    kind_.data.table + QStringLiteral(" a\nwhere a.cod_pessoal=?"),
                                                {code});
    return (highest.isNull() ? 0 : highest.toInt()) + 1;
}

bool ItemStore::catalogueNumbersItems()
{
    if (!catalogueNumbers_)
        catalogueNumbers_ = !connection_
                                 .scalar(QStringLiteral("select 1 from rdb$triggers where rdb$trigger_name = ? and "
                                                        "coalesce(rdb$trigger_inactive, 0) = 0"),
                                         {kind_.data.numberingTrigger})
                                 .isNull();
    return *catalogueNumbers_;
}

int ItemStore::historyRows(const QVariant &item)
{
    return connection_
        .scalar(QStringLiteral("select count(*) from ") + kind_.data.historyTable + QStringLiteral(" where ") +
                    kind_.data.historyLink + QStringLiteral(" = ?"),
                {item})
        .toInt();
}

bool ItemStore::itemExists(const QVariant &item)
{
    return !connection_
                .scalar(QStringLiteral("select 1 from ") + kind_.data.table + QStringLiteral(" where id = ?"), {item})
                .isNull();
}

} // namespace tal

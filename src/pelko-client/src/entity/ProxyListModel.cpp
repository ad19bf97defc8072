/*
 * Serves a list of entities to Qt views, each row giving a QObject pointer under one custom role.
 * Mutators skip calls that would change nothing, then put the row edit between the begin and end
 * notifications that keep attached views in step. They finish in announceCount, so countChanged
 * comes after the rows have settled.
 */
#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

ProxyListModel::ProxyListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ProxyListModel::~ProxyListModel() = default;

int ProxyListModel::rowCount(const QModelIndex&) const
{
    return rowsSize();
}

QVariant ProxyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowsSize() || role != ModelDataRole)
        return {};
    // A listed row can resolve to nothing and then gives an invalid QVariant.
    const QSharedPointer<quibel::client::Entity> entity = resolveCopy(index.row());
    if (!entity)
        return {};
    return QVariant::fromValue<QObject*>(entity.data());
}

QHash<int, QByteArray> ProxyListModel::roleNames() const
{
    return {{ModelDataRole, QByteArrayLiteral("modelData")}};
}

void ProxyListModel::add(quibel::client::EntityProvider* provider, const QUuid& id)
{
    if (lists(id))
        return;
    const int n = rowsSize();
    // Appending to 2 rows announces the range 2 to 2, before the row exists.
    beginInsertRows(QModelIndex(), n, n);
    appendRow(provider, id);
    endInsertRows();
    announceCount();
}

void ProxyListModel::remove(const QUuid& id)
{
    if (!lists(id))
        return;
    const int row = rowOf(id);
    if (row >= 0)
        removeAt(row);
}

void ProxyListModel::removeAt(int row)
{
    if (row < 0 || row >= rowsSize())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    eraseRows(row, row);
    endRemoveRows();
    announceCount();
}

void ProxyListModel::clear()
{
    const int n = rowsSize();
    // An empty list would announce the invalid range 0 to -1.
    if (n == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, n - 1);
    eraseRows(0, n - 1);
    endRemoveRows();
    announceCount();
}

void ProxyListModel::announceCount()
{
    if (m_count == rowsSize())
        return;
    m_count = rowsSize();
    Q_EMIT countChanged();
}

} // namespace pelko::client

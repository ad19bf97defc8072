#pragma once
// QML list models over client entities: rows refer to entities by uuid and resolve them
// through the entity provider when read, so a model owns no entity and a row whose entity
// is gone shows nothing. One role, "modelData", holds the row's entity.

#include <pelko-client/entity/EntityKit.h>

#include <QAbstractListModel>
#include <QSet>

namespace pelko::client {

class PELKO_CLIENT_EXPORT ProxyListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int length READ length NOTIFY countChanged)
public:
    static constexpr int ModelDataRole = Qt::UserRole + 1;

    explicit ProxyListModel(QObject* parent = nullptr);
    ~ProxyListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowsSize(); }
    int length() const { return rowsSize(); }

    // Rows are matched by the uuid they were added with, resolvable or not: a listed uuid
    // is not added twice, and a row whose entity is gone can still be removed.
    void add(quibel::client::EntityProvider* provider, const QUuid& id);
    void remove(const QUuid& id);
    void removeAt(int row);
    void clear();

Q_SIGNALS:
    void countChanged();

protected:
    virtual int rowsSize() const = 0;
    virtual bool lists(const QUuid& id) const = 0;
    virtual int rowOf(const QUuid& id) const = 0;
    // Resolves a copy of the row, leaving the stored row's cache as it is.
    virtual QSharedPointer<quibel::client::Entity> resolveCopy(int row) const = 0;
    virtual void appendRow(quibel::client::EntityProvider* provider, const QUuid& id) = 0;
    virtual void eraseRows(int first, int last) = 0;

private:
    void announceCount();

    int m_count = 0;
};

// The rows of one entity class; each entity class has a thin named subclass beside it.
template <typename T>
class PELKO_CLIENT_EXPORT ProxyListModelOf : public ProxyListModel {
public:
    using Row = WeakRow<T>;
    using LessThan = std::function<bool(const T*, const T*)>;

    using ProxyListModel::ProxyListModel;

    const QList<Row>& items() const { return m_rows; }

    // One model reset; rows that resolve to nothing go last and never reach lessThan.
    void sort(const LessThan& lessThan)
    {
        if (m_rows.isEmpty())
            return;
        beginResetModel();
        sortRows<T>(m_rows, lessThan);
        endResetModel();
    }

protected:
    int rowsSize() const override { return m_rows.size(); }
    bool lists(const QUuid& id) const override { return m_ids.contains(id); }
    int rowOf(const QUuid& id) const override
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).id() == id)
                return i;
        }
        return -1;
    }
    QSharedPointer<quibel::client::Entity> resolveCopy(int row) const override
    {
        Row copy = m_rows.at(row);
        return copy.entity();
    }
    void appendRow(quibel::client::EntityProvider* provider, const QUuid& id) override
    {
        m_rows.append(Row(id, provider));
        m_ids.insert(id);
    }
    void eraseRows(int first, int last) override
    {
        for (int i = first; i <= last; ++i)
            m_ids.remove(m_rows.at(i).id());
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    }

private:
    QList<Row> m_rows;
    // The rows' uuids, so that adding to a journal of thousands does not walk it.
    QSet<QUuid> m_ids;
};

} // namespace pelko::client

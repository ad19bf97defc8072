/*
 * Checks a list model whose rows are uuids, resolved to amplifier types through an entity context.
 * Each test attaches types to the fixture's context, adds their uuids to the model and reads the
 * rows back through the model data role. The recorder lists the model's signals by name, while
 * countsSeen keeps the count as it stood at each countChanged. Tests that only care about later
 * signals clear both after their setup. A uuid can be listed before its entity exists or after it
 * has gone, so several tests look at rows with no entity behind them.
 */
#include "SignalRecorder.h"

#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/AmplifierType.h>

#include <gtest/gtest.h>

using namespace pelko::client;

namespace {

// Reaches an index past the rows, which views never pass.
struct TypeModel : AmplifierTypeProxyListModel {
    // createIndex is protected in QAbstractItemModel, hence the subclass; it makes the index
    // without a range check, where index() would return an invalid one.
    QModelIndex rawIndex(int row) const { return createIndex(row, 0); }
};

struct Models : ::testing::Test {
    quibel::client::EntityContext context;
    TypeModel model;
    // Declared after the model it points to, so it is built later and destroyed earlier.
    SignalRecorder recorder{&model};
    QList<int> countsSeen;

    void SetUp() override
    {
        // The count is read inside the slot, so a signal sent before the count was updated would
        // leave the old number in the list.
        QObject::connect(&model, &ProxyListModel::countChanged, [this] { countsSeen.append(model.count()); });
    }
    // The parameter hides the fixture's model in here. The caller keeps the returned pointer for
    // as long as the row should resolve.
    QSharedPointer<AmplifierType> attachType(const QString& model)
    {
        auto type = AmplifierType::create();
        type->setModel(model);
        context.attach(type);
        return type;
    }
    // An invalid variant converts to a null pointer, so a row without an entity reads as null.
    QObject* rowObject(int row) const { return model.data(model.index(row), ProxyListModel::ModelDataRole).value<QObject*>(); }
    QStringList rowModels() const
    {
        QStringList result;
        for (int i = 0; i < model.rowCount(); ++i) {
            auto* type = qobject_cast<AmplifierType*>(rowObject(i));
            result.append(type ? type->model() : QStringLiteral("<none>"));
        }
        return result;
    }
};

} // namespace

TEST_F(Models, AddThenRemoveAnnouncesTheCountTwice)
{
    auto type = attachType("A");
    model.add(&context, type->getId());
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.length(), 1);
    EXPECT_EQ(rowObject(0), type.data());
    model.remove(type->getId());
    // One signal per call: the add is seen with count 1, the removal with count 0.
    EXPECT_EQ(countsSeen, (QList<int>{1, 0}));
    EXPECT_EQ(model.length(), 0);
    // 257 is Qt::UserRole + 1, and "modelData" is the name under which delegates read the row.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "modelData"}}));
}

TEST_F(Models, AListedUuidAddedAgainIsSilentResolvableOrNot)
{
    auto type = attachType("A");
    const QUuid pending = QUuid::createUuid(); // not attached yet
    model.add(&context, type->getId());
    model.add(&context, pending);
    recorder.clear();
    countsSeen.clear();

    model.add(&context, type->getId());
    model.add(&context, pending);
    EXPECT_TRUE(recorder.emissions.empty());
    EXPECT_EQ(model.count(), 2);

    // The early row shows nothing until its entity comes, then shows it once.
    EXPECT_FALSE(model.data(model.index(1), ProxyListModel::ModelDataRole).isValid());
    // Created under the uuid that is already listed, so attaching it is enough for row 1 to
    // resolve.
    auto late = AmplifierType::create(pending);
    context.attach(late);
    EXPECT_EQ(rowObject(1), late.data());
}

TEST_F(Models, DataAnswersOnlyTheModelDataRoleOfAnExistingRow)
{
    auto type = attachType("A");
    auto slot = AmplifierRackSlot::create();
    context.attach(slot);
    model.add(&context, type->getId());
    model.add(&context, slot->getId()); // another class under that uuid

    struct Case {
        const char* name;
        QModelIndex index;
        int role;
        bool valid;
    };
    // The model holds rows 0 and 1, so raw row 2 is the first past the end. Row 1 exists, but its
    // entity is a rack slot and not an amplifier type.
    const Case cases[] = {
        {"model data", model.index(0), 257, true},
        {"role 256", model.index(0), 256, false},
        {"display role", model.index(0), Qt::DisplayRole, false},
        {"invalid index", QModelIndex(), 257, false},
        {"row past the end", model.rawIndex(2), 257, false},
        {"negative row", model.rawIndex(-1), 257, false},
        {"entity of another class", model.index(1), 257, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.data(c.index, c.role).isValid(), c.valid) << c.name;
}

TEST_F(Models, EmptyModelAndOutOfRangeRowsEmitNothing)
{
    model.clear();
    model.sort([](const AmplifierType*, const AmplifierType*) { return false; });
    EXPECT_TRUE(recorder.emissions.empty());

    auto type = attachType("A");
    model.add(&context, type->getId());
    recorder.clear();
    model.removeAt(-1);
    // The count is 1 here, so this asks for row 1, the first that does not exist.
    model.removeAt(model.count());
    model.remove(QUuid::createUuid());
    EXPECT_TRUE(recorder.emissions.empty());

    // The comparator calls everything equal and there is one row, yet a sort of a non-empty model
    // still resets it.
    model.sort([](const AmplifierType*, const AmplifierType*) { return false; });
    EXPECT_EQ(recorder.names(), (QStringList{"modelAboutToBeReset", "modelReset"}));
    recorder.clear();
    model.clear();
    EXPECT_EQ(recorder.names(), (QStringList{"rowsAboutToBeRemoved", "rowsRemoved", "countChanged"}));
}

TEST_F(Models, DeadRowSortsLastUnseenByTheComparatorAndIsRemovedByUuid)
{
    auto b = attachType("b");
    auto dead = attachType("dead");
    auto upper = attachType("A");
    auto lower = attachType("a");
    auto amp = attachType("Amp");
    for (const auto& t : {b, dead, upper, lower, amp})
        model.add(&context, t->getId());
    const QUuid deadId = dead->getId();
    // After the detach and the reset of the pointer, the row keeps its uuid but resolves to no
    // entity.
    context.detach(deadId);
    dead.reset();

    bool sawNull = false;
    // The null check comes before the dereference, so a null argument fails the expectation below
    // instead of crashing the test.
    model.sort([&](const AmplifierType* x, const AmplifierType* y) {
        if (!x || !y) {
            sawNull = true;
            return false;
        }
        return x->model() < y->model();
    });
    EXPECT_FALSE(sawNull);
    // QString compares by code unit, so "A" and "Amp" precede "a". The dead row is last by rule,
    // not by text: "<" would sort before "A".
    EXPECT_EQ(rowModels(), (QStringList{"A", "Amp", "a", "b", "<none>"}));

    model.remove(deadId);
    EXPECT_EQ(rowModels(), (QStringList{"A", "Amp", "a", "b"}));
}

TEST_F(Models, ViewOfTheRowsFollowsRemovalAt)
{
    auto first = attachType("1");
    auto second = attachType("2");
    model.add(&context, first->getId());
    model.add(&context, second->getId());
    model.removeAt(0);
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.items().first().id(), second->getId());
    EXPECT_EQ(countsSeen, (QList<int>{1, 2, 1}));
}

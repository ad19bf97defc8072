#pragma once
// What the screens bind to, checked on an entity class's meta-object: read-only notifying
// properties, each changed signal carrying the property's type (none for lists and children;
// an option list its texts, a number list its doubles), and the signals in the order own
// signals, changed signals in property order, serverValueDelayTimeout last.

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QStringList>

inline void expectEntityShape(const QMetaObject& meta, const QStringList& ownSignals, int properties)
{
    SCOPED_TRACE(meta.className());
    EXPECT_STREQ(meta.superClass()->className(), "quibel::client::Entity");
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), properties);
    QStringList expected = ownSignals;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        EXPECT_FALSE(property.isWritable());
        EXPECT_FALSE(property.isResettable());
        if (property.isConstant())
            continue;
        ASSERT_TRUE(property.hasNotifySignal());
        const QMetaMethod notify = property.notifySignal();
        const QString name = QString::fromLatin1(notify.name());
        if (!expected.contains(name))
            expected.append(name);
        const QByteArray type = property.typeName();
        QList<QByteArray> arguments{type};
        if (type.startsWith("QQmlListProperty") || type.endsWith('*'))
            arguments.clear();
        else if (QByteArray(property.name()).endsWith("ServerIdConfirmPending"))
            arguments = {"QUuid"}; // notified by its server id's signal
        else if (type == "QVariantList") // a list kind signals what it stores
            arguments = notify.parameterTypes() == QList<QByteArray>{"QList<double>"}
                            ? QList<QByteArray>{"QList<double>"}
                            : QList<QByteArray>{"QStringList"};
        EXPECT_EQ(notify.parameterTypes(), arguments);
    }
    expected.append("serverValueDelayTimeout");
    QStringList declared;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            declared.append(QString::fromLatin1(meta.method(i).name()));
    }
    EXPECT_EQ(declared, expected);
}

#pragma once
// Records every signal an object declares beyond QObject's, in emission order, with its
// arguments and when it came: one recorder shows the order across all signals of an entity,
// and of its children too when they record into it (their names prefixed).

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <vector>

class SignalRecorder : public QObject {
public:
    struct Emission {
        QString name;
        QVariantList arguments;
        qint64 ms; // since the recorder that holds it was made
    };

    explicit SignalRecorder(QObject* target)
        : m_sink(this)
    {
        m_clock.start();
        connectTo(target);
    }
    // Records the target's signals into another recorder, each name prefixed.
    SignalRecorder(QObject* target, SignalRecorder* sink, const QString& prefix)
        : m_sink(sink)
        , m_prefix(prefix)
    {
        connectTo(target);
    }

    // The names of the emitted signals, in order.
    QStringList names() const
    {
        QStringList result;
        for (const Emission& e : emissions)
            result.append(e.name);
        return result;
    }
    // The first argument of each emission of one signal.
    QVariantList values(const QString& name) const
    {
        QVariantList result;
        for (const Emission& e : emissions) {
            if (e.name == name && !e.arguments.isEmpty())
                result.append(e.arguments.first());
        }
        return result;
    }
    void clear() { emissions.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < static_cast<int>(m_signals.size())) {
            const QMetaMethod& method = m_signals[static_cast<size_t>(id)];
            Emission e{m_prefix + QString::fromLatin1(method.name()), {}, m_sink->m_clock.elapsed()};
            for (int p = 0; p < method.parameterCount(); ++p)
                e.arguments.append(QVariant(method.parameterType(p), args[p + 1]));
            m_sink->emissions.push_back(e);
        }
        return -1;
    }

    // When the first emission of the named signal came, -1 if none did.
    qint64 firstAt(const QString& name) const
    {
        for (const Emission& e : emissions) {
            if (e.name == name)
                return e.ms;
        }
        return -1;
    }

    std::vector<Emission> emissions;

private:
    void connectTo(QObject* target)
    {
        const QMetaObject* meta = target->metaObject();
        const int slotBase = QObject::staticMetaObject.methodCount();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            QMetaObject::connect(target, i, this, slotBase + static_cast<int>(m_signals.size()), Qt::DirectConnection);
            m_signals.push_back(method);
        }
    }

    SignalRecorder* m_sink;
    QString m_prefix;
    QElapsedTimer m_clock;
    std::vector<QMetaMethod> m_signals;
};

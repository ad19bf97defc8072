#pragma once
// The client's fixed texts, keys, resource names and limits. The client's code reads them as
// class constants; QML reads the same values as constant properties of "APP". Both come from
// the one table in AppConstantsTable.h.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/AppConstantsTable.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// moc expands these too: one READ-only CONSTANT property per row, named after the constant.
#define PELKO_APP_STRING_PROPERTY(name, value) Q_PROPERTY(QString name READ get##name CONSTANT)
#define PELKO_APP_DOUBLE_PROPERTY(name, value) Q_PROPERTY(double name READ get##name CONSTANT)
#define PELKO_APP_INT_PROPERTY(name, value) Q_PROPERTY(int name READ get##name CONSTANT)

#define PELKO_APP_STRING_MEMBER(name, value)                                                   \
    static const QString name;                                                                 \
    QString get##name() const { return name; }
#define PELKO_APP_DOUBLE_MEMBER(name, value)                                                   \
    static constexpr double name = value;                                                      \
    double get##name() const { return name; }
#define PELKO_APP_INT_MEMBER(name, value)                                                      \
    static constexpr int name = value;                                                         \
    int get##name() const { return name; }

namespace pelko::client {

class PELKO_CLIENT_EXPORT AppConstants : public QObject {
    Q_OBJECT
    PELKO_APP_CONSTANTS(PELKO_APP_STRING_PROPERTY, PELKO_APP_DOUBLE_PROPERTY, PELKO_APP_INT_PROPERTY)
public:
    explicit AppConstants(QObject* parent = nullptr);
    ~AppConstants() override;

    PELKO_APP_CONSTANTS(PELKO_APP_STRING_MEMBER, PELKO_APP_DOUBLE_MEMBER, PELKO_APP_INT_MEMBER)

    // The fixed ids of the eight rack slots, in rack order (position n holds slot n + 1).
    static const QList<QUuid> RACK_SLOT_IDS;
};

} // namespace pelko::client

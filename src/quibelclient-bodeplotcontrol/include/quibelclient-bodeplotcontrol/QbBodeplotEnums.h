/*
 * Gives QML named integers for filter kinds, crossover kinds, slopes, units, axis scales and zoom
 * directions. The wrapper classes hold no state: each exists so that Q_ENUM can register its
 * nested Type with the meta-object system. The nested enums are unscoped, so their values convert
 * to int and compare directly with the int properties and arguments used elsewhere, such as the
 * zoom direction.
 */
#pragma once
// Enumerations QML reads as Holder.VALUE; the numbers are those of the common library's filters.

#include <quibelclient-bodeplotcontrol/quibelclient-bodeplotcontrol_export.h>

#include <QObject>

namespace quibel::client {

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotEqTypeEnum : public QObject {
    Q_OBJECT
public:
    // EQ_PEQ and EQ_SYMMETRICAL_Q share 0, so a switch cannot have a case for both, and looking up
    // the name for 0 cannot tell them apart.
    enum Type {
        EQ_PEQ = 0,
        EQ_SYMMETRICAL_Q = 0,
        EQ_LOSHELV = 1,
        EQ_HISHELV = 2,
        EQ_HIPASS = 3,
        EQ_LOPASS = 4,
        EQ_ALLPASS = 5,
        EQ_PROPORTIONAL_Q = 6,
        EQ_CONSTANT_Q = 7,
        EQ_BANDPASS = 8,
        EQ_NOTCH = 9,
    };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotXOverTypeEnum : public QObject {
    Q_OBJECT
public:
    enum Type {
        XOVER_THRU = 0,
        XOVER_SIX_DB = 1,
        XOVER_TWELVE_DB_Q_05 = 2,
        XOVER_TWELVE_DB_Q_06 = 3,
        XOVER_TWELVE_DB_Q_07 = 4,
        XOVER_TWELVE_DB_Q_08 = 5,
        XOVER_TWELVE_DB_Q_10 = 6,
        XOVER_TWELVE_DB_Q_12 = 7,
        XOVER_TWELVE_DB_Q_15 = 8,
        XOVER_TWELVE_DB_Q_20 = 9,
        XOVER_BESSEL_TWELVE_DB = 10,
        XOVER_BUTTERWORTH_TWELVE_DB = 11,
        XOVER_LINKWITZ_TWELVE_DB = 12,
        XOVER_BESSEL_EIGHTEEN_DB = 13,
        XOVER_BUTTERWORTH_EIGHTEEN_DB = 14,
        XOVER_BESSEL_TWENTYFOUR_DB = 15,
        XOVER_BUTTERWORTH_TWENTYFOUR_DB = 16,
        XOVER_LINKWITZ_TWENTYFOUR_DB = 17,
    };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotXOverCategoryEnum : public QObject {
    Q_OBJECT
public:
    enum Type { XOVERCATEGORY_LOPASS = 0, XOVERCATEGORY_HIPASS = 1 };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotSlopeTypeEnum : public QObject {
    Q_OBJECT
public:
    enum Type { SLOPE_NULL_SLOPE = 0, SLOPE_SIX_DB_SLOPE = 1, SLOPE_TWELVE_DB_SLOPE = 2 };
    Q_ENUM(Type)
};

// Declaration order, not numeric order.
class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotFIRTypeEnum : public QObject {
    Q_OBJECT
public:
    // The values have gaps and run up to 255, so they suit neither counting loops nor array
    // indices.
    enum Type {
        FIR_LOPASS = 0,
        FIR_HIPASS = 1,
        FIR_BANDPASS = 2,
        FIR_M_LOWPASS = 3,
        FIR_M_HIPASS = 4,
        FIR_M_BANDPASS = 5,
        FIR_DEF_DC = 123,
        FIR_DEV_TQ = 39,
        FIR_DEF = 255,
        FIR_NEW_DIALOG = 67,
        FIR_USER = 17,
    };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotDelayUnitEnum : public QObject {
    Q_OBJECT
public:
    enum Type { UNIT_MS = 0, UNIT_S = 1 };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotAxisScaleEnum : public QObject {
    Q_OBJECT
public:
    // The axis and grid classes compare their scale with a literal 1, so LOGARITHMIC has to keep
    // that value.
    enum Type { LINEAR = 0, LOGARITHMIC = 1 };
    Q_ENUM(Type)
};

class QUIBELCLIENT_BODEPLOTCONTROL_EXPORT QbBodeplotZoomEnum : public QObject {
    Q_OBJECT
public:
    // The zoom methods of QbBodeplot return without a change for a direction other than these two.
    enum Type { ZOOM_OUT = 0, ZOOM_IN = 1 };
    Q_ENUM(Type)
};

} // namespace quibel::client

#pragma once

// Frequency responses of equaliser and crossover settings, as drawn by the Bode plot.

#include <quibelcommon-math/DspEnums.h>
#include <quibelcommon-math/quibelcommon-math_export.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quibel::common {

// One biquad section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Coefficients {
    double a1;
    double a2;
    double b0;
    double b1;
    double b2;
};

enum XOVERCATEGORY : std::int32_t {
    XOVERCATEGORY_LOPASS = 0,
    XOVERCATEGORY_HIPASS = 1,
};

// Base of the filter descriptions; the calculation tells them apart by dynamic type.
class QUIBELCOMMON_MATH_EXPORT CalculationItem {
public:
    CalculationItem() = default;
    explicit CalculationItem(bool bypass) : bypass(bypass) {}
    CalculationItem(const CalculationItem&) = default;
    CalculationItem& operator=(const CalculationItem&) = default;
    virtual ~CalculationItem();

    bool bypass = true;
};

class QUIBELCOMMON_MATH_EXPORT EqFilter : public CalculationItem {
public:
    EqFilter();
    // Slope 1 (first order) for every type but EQ_PEQ, which gets 0.
    EqFilter(bool bypass, EQTYPE type, double freq, double gain, double quality);
    EqFilter(bool bypass, EQTYPE type, double freq, double gain, double quality, SLOPETYPE slope);
    EqFilter(const EqFilter&) = default;
    EqFilter& operator=(const EqFilter&) = default;
    ~EqFilter() override;

    EQTYPE type;
    double freq;
    double gain;
    double quality;
    SLOPETYPE slope;
};

class QUIBELCOMMON_MATH_EXPORT XOverFilter : public CalculationItem {
public:
    XOverFilter();
    XOverFilter(const XOverFilter&) = default;
    XOverFilter& operator=(const XOverFilter&) = default;
    ~XOverFilter() override;

    XOVERTYPE type;
    double freq;
    // XOVERCATEGORY_HIPASS, anything else is a low-pass.
    std::int32_t category;
};

struct QUIBELCOMMON_MATH_EXPORT BodePlotCalculationResults {
    BodePlotCalculationResults() = default;
    explicit BodePlotCalculationResults(CalculationItem* item) : item(item) {}
    BodePlotCalculationResults(const BodePlotCalculationResults&) = default;
    BodePlotCalculationResults(BodePlotCalculationResults&&) = default;
    BodePlotCalculationResults& operator=(const BodePlotCalculationResults&) = default;
    BodePlotCalculationResults& operator=(BodePlotCalculationResults&&) = default;

    // Not owned; null for the sum.
    CalculationItem* item = nullptr;
    std::vector<double> magnitude; // dB
    std::vector<double> phase;     // degrees
};

struct QUIBELCOMMON_MATH_EXPORT BodePlotCalculation {
    double minFrequency = 20.0;
    double maxFrequency = 20000.0;
    double sampleRate = 48000.0;
    std::int32_t resolution = 4096;
    // The caller sets each entry's item; the calculation fills the curves.
    std::vector<BodePlotCalculationResults> items;
    // Sum of every item that is not bypassed.
    BodePlotCalculationResults sum;
};

class QUIBELCOMMON_MATH_EXPORT FilterAlgorithm {
public:
    // Fills every item's curves and the sum on a logarithmic grid of `resolution` points.
    // Throws std::runtime_error for a bad resolution, an unknown item or an invalid slope.
    // Safe to call from several threads at once: the working state is per thread.
    static void calculateBodePlotLogarithmic(BodePlotCalculation& calculation);
    // After a full calculation, when only item `index` changed: that item's curves anew and the
    // sum from every item's kept curves, the same values a full calculation gives. Without kept
    // curves of the grid's size (none calculated yet, items added) it calculates everything.
    static void recalculateBodePlotItem(BodePlotCalculation& calculation, std::size_t index);
};

} // namespace quibel::common

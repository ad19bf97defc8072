#include <quibelclient-control/QbTextFieldValidators.h>

#include <algorithm>

namespace quibel::client {

namespace {

// A range end in plain decimal ("2000000", "0.1", "-10"): an exponent form such
// as "2e+06" would make the length limit shorter than the numbers in range.
QString plainText(double v)
{
    QString s = QString::number(v + 0.0, 'f', 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString integerPart(const QString& s)
{
    const int dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

} // namespace

QbTextFieldDoubleValidator::QbTextFieldDoubleValidator(QObject* parent)
    : QDoubleValidator(parent)
{
}

QValidator::State QbTextFieldDoubleValidator::validate(QString& input, int&) const
{
    const QChar dp = locale().decimalPoint();
    input.remove(QLatin1Char(' '));
    input.replace(QLatin1Char(','), dp);
    const int n = input.size();
    const int dotPos = input.indexOf(dp);
    bool ok = false;
    double value = locale().toDouble(input, &ok);
    if (!ok)
        value = 0;

    const double lo = std::min(bottom(), top());
    const double hi = std::max(bottom(), top());
    const int maxInt = int(std::max(integerPart(plainText(lo)).size(), integerPart(plainText(hi)).size()));

    const QString twoPoints = QString(dp) + dp;
    if ((dotPos < 0 && n > maxInt) || (dotPos >= 0 && n - dotPos - 1 > decimals()) || dotPos > maxInt
        || (n >= 2 && input.endsWith(twoPoints)) || input.startsWith(dp)
        || (n >= 2 && input.startsWith(QLatin1Char('-')) && (input.at(1) == dp || input.at(1) == QLatin1Char('-'))))
        return Invalid;

    if (input.endsWith(dp))
        return Intermediate;
    if (ok && lo <= value && value <= hi)
        return Acceptable;
    if (n == 0)
        return Intermediate;
    if (input == QLatin1String("-") && lo < 0)
        return Intermediate;
    if (lo < 0 && hi < 0 && lo < value && value <= 0)
        return Intermediate;
    if (lo > 0 && hi > 0 && 0 <= value && value < hi)
        return Intermediate;
    return Invalid;
}

QbTextFieldIntValidator::QbTextFieldIntValidator(QObject* parent)
    : QIntValidator(parent)
{
}

QValidator::State QbTextFieldIntValidator::validate(QString& input, int&) const
{
    input.remove(QLatin1Char(' '));
    const int n = input.size();
    bool ok = false;
    int value = locale().toInt(input, &ok);
    if (!ok)
        value = 0;

    const double lo = std::min(bottom(), top());
    const double hi = std::max(bottom(), top());
    const int maxLen = int(std::max(plainText(lo).size(), plainText(hi).size()));

    if (n > maxLen || input.contains(locale().decimalPoint()) || input.contains(QLatin1Char(',')))
        return Invalid;

    if (ok && lo <= value && value <= hi)
        return Acceptable;
    if (n == 0)
        return Intermediate;
    if (input == QLatin1String("-") && lo < 0)
        return Intermediate;
    if (lo < 0 && hi < 0 && lo < value && value < 0)
        return Intermediate;
    if (lo > 0 && hi > 0 && 0 < value && value < hi)
        return Intermediate;
    return Invalid;
}

} // namespace quibel::client

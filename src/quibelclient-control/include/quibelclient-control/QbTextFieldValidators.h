#pragma once
// Validators of the numeric text fields: spaces are dropped, "," is read as the
// decimal point, the length is limited by the range ends, and partial input is
// judged by the sign of the range.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QDoubleValidator>
#include <QIntValidator>

namespace quibel::client {

class QUIBELCLIENT_CONTROL_EXPORT QbTextFieldDoubleValidator : public QDoubleValidator {
    Q_OBJECT
public:
    explicit QbTextFieldDoubleValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

class QUIBELCLIENT_CONTROL_EXPORT QbTextFieldIntValidator : public QIntValidator {
    Q_OBJECT
public:
    explicit QbTextFieldIntValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

} // namespace quibel::client

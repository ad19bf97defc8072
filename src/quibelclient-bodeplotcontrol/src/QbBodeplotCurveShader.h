#pragma once
// The material of the shaded area under the summed response: one colour whose strength the
// texture coordinates scale, so the fill fades from the 0 dB line towards the curve.

#include <QColor>
#include <QSGMaterial>
#include <QSGMaterialShader>

namespace quibel::client {

struct QbBodeplotCurveShaderState {
    QColor color;
};

class QbBodeplotCurveMaterial : public QSGMaterial {
public:
    QbBodeplotCurveMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader() const override;
    int compare(const QSGMaterial* other) const override;

    QbBodeplotCurveShaderState state;
};

class QbBodeplotCurveShader : public QSGMaterialShader {
public:
    const char* vertexShader() const override;
    const char* fragmentShader() const override;
    char const* const* attributeNames() const override;
    void updateState(const RenderState& state, QSGMaterial* newMaterial, QSGMaterial* oldMaterial) override;

protected:
    void initialize() override;

private:
    int matrix_ = -1;
    int opacity_ = -1;
    int color_ = -1;
};

} // namespace quibel::client

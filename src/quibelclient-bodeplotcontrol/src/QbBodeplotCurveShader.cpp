/*
 * Paints one colour whose strength is the product of the two texture coordinates and the node's
 * opacity. The scene graph takes the shader from the material, resolves the uniform locations once
 * in initialize(), then passes each material to updateState() before drawing with it.
 */
#include "QbBodeplotCurveShader.h"

#include <QOpenGLShaderProgram>

namespace quibel::client {

QbBodeplotCurveMaterial::QbBodeplotCurveMaterial()
{
    setFlag(Blending, true);
}

QSGMaterialType* QbBodeplotCurveMaterial::type() const
{
    // Its address is the identity: materials returning the same pointer share one shader.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* QbBodeplotCurveMaterial::createShader() const
{
    return new QbBodeplotCurveShader;
}

int QbBodeplotCurveMaterial::compare(const QSGMaterial* other) const
{
    // Equal colours give 0, which lets the renderer batch the nodes. The cast holds because the
    // scene graph compares only materials of the same type().
    const QRgb mine = state.color.rgba();
    const QRgb theirs = static_cast<const QbBodeplotCurveMaterial*>(other)->state.color.rgba();
    return mine == theirs ? 0 : (mine < theirs ? -1 : 1);
}

const char* QbBodeplotCurveShader::vertexShader() const
{
    return "attribute highp vec4 aVertex;\n"
           "attribute highp vec2 aTexCoord;\n"
           "uniform highp mat4 qt_Matrix;\n"
           "varying highp vec2 texCoord;\n"
           "void main() {\n"
           "    gl_Position = qt_Matrix * aVertex;\n"
           "    texCoord = aTexCoord;\n"
           "}\n";
}

const char* QbBodeplotCurveShader::fragmentShader() const
{
    return "uniform lowp float qt_Opacity;\n"
           "uniform lowp vec4 color;\n"
           "varying highp vec2 texCoord;\n"
           "void main() {\n"
           "    gl_FragColor = color * texCoord.x * texCoord.y * qt_Opacity;\n"
           "}\n";
}

char const* const* QbBodeplotCurveShader::attributeNames() const
{
    // The position in the list is the attribute index the geometry must use; the null pointer ends
    // the list.
    static const char* const names[] = {"aVertex", "aTexCoord", nullptr};
    return names;
}

void QbBodeplotCurveShader::initialize()
{
    matrix_ = program()->uniformLocation("qt_Matrix");
    opacity_ = program()->uniformLocation("qt_Opacity");
    color_ = program()->uniformLocation("color");
}

void QbBodeplotCurveShader::updateState(const RenderState& state, QSGMaterial* newMaterial, QSGMaterial*)
{
    if (state.isMatrixDirty())
        program()->setUniformValue(matrix_, state.combinedMatrix());
    if (state.isOpacityDirty())
        program()->setUniformValue(opacity_, state.opacity());
    // Set on each call, since the shared program may still hold another material's colour.
    program()->setUniformValue(color_, static_cast<QbBodeplotCurveMaterial*>(newMaterial)->state.color);
}

} // namespace quibel::client

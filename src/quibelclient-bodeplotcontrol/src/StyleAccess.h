#pragma once
// Style objects are read by property name at paint time: a missing name reads as 0 or as an
// invalid colour.

#include <QColor>
#include <QObject>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QVariant>

namespace quibel::client::style {

inline QColor color(const QObject* style, const char* name)
{
    const QVariant v = style ? style->property(name) : QVariant();
    if (v.userType() == QMetaType::QColor)
        return v.value<QColor>();
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    return QColor();
}

inline float real(const QObject* style, const char* name)
{
    return style ? style->property(name).toFloat() : 0.0f;
}

// A node that owns a 2-D point geometry of `vertices` points and a flat-colour material.
inline QSGGeometryNode* flatNode(int vertices, unsigned int mode, float lineWidth, const QColor& c)
{
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), vertices);
    geometry->setDrawingMode(mode);
    geometry->setLineWidth(lineWidth);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    auto* material = new QSGFlatColorMaterial;
    material->setColor(c);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// Gives a flat-colour node the style's width and colour, marking only what changed.
inline void restyle(QSGGeometryNode* node, float lineWidth, const QColor& c)
{
    auto* material = static_cast<QSGFlatColorMaterial*>(node->material());
    if (material->color() != c) {
        material->setColor(c);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    if (node->geometry()->lineWidth() != lineWidth) {
        node->geometry()->setLineWidth(lineWidth);
        node->markDirty(QSGNode::DirtyGeometry);
    }
}

// Resizes a node's geometry when its vertex count differs; true when it was reallocated.
inline bool resizeGeometry(QSGGeometryNode* node, int vertices)
{
    QSGGeometry* geometry = node->geometry();
    if (geometry->vertexCount() == vertices)
        return false;
    geometry->allocate(vertices);
    return true;
}

} // namespace quibel::client::style

#pragma once
// Image provider "quibel": themed icons, product pictures and a placeholder from
// asset folders beside the application, with fallbacks from specific to general files.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QQuickImageProvider>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace quibel::client {

// One way of finding an image in the asset folders; a null image means "not mine".
class QUIBELCLIENT_CONTROL_EXPORT ControlImageProviderRule {
public:
    explicit ControlImageProviderRule(QStringList assetDirectories);
    virtual ~ControlImageProviderRule();
    virtual QImage apply(const QString& id, const QSize& requestedSize) const = 0;

protected:
    const QStringList m_assetDirectories;
};

// "ui/a/b/name_v1_v2": a/b/name_v1_v2.png, then a/b/name_v1.png, then a/b/name.png.
class QUIBELCLIENT_CONTROL_EXPORT ThemeControlImageProviderRule : public ControlImageProviderRule {
public:
    using ControlImageProviderRule::ControlImageProviderRule;
    QImage apply(const QString& id, const QSize& requestedSize) const override;
};

// "products/name/...": products/name.png.
class QUIBELCLIENT_CONTROL_EXPORT ProductsControlImageProviderRule : public ControlImageProviderRule {
public:
    using ControlImageProviderRule::ControlImageProviderRule;
    QImage apply(const QString& id, const QSize& requestedSize) const override;
};

// Any id: Placeholder.png.
class QUIBELCLIENT_CONTROL_EXPORT FallbackControlImageProviderRule : public ControlImageProviderRule {
public:
    using ControlImageProviderRule::ControlImageProviderRule;
    QImage apply(const QString& id, const QSize& requestedSize) const override;
};

// Read-only once built, so the engine's loader thread and the GUI thread may share it.
class QUIBELCLIENT_CONTROL_EXPORT ControlImageProvider : public QQuickImageProvider {
public:
    // baseUrl: the module folder the engine loaded the plug-in from.
    explicit ControlImageProvider(const QUrl& baseUrl);
    explicit ControlImageProvider(const QStringList& assetDirectories);
    ~ControlImageProvider() override;

    // The module's asset/ if it exists, else <app>/../Resources/asset; then <app>/asset.
    static QStringList assetDirectories(const QUrl& baseUrl, const QString& applicationDirectory);

    QStringList directories() const { return m_assetDirectories; }
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    const QStringList m_assetDirectories;
    std::vector<std::unique_ptr<const ControlImageProviderRule>> m_rules;
};

} // namespace quibel::client

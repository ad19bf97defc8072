#include <quibelclient-control/ControlImageProvider.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace quibel::client {

ControlImageProviderRule::ControlImageProviderRule(QStringList assetDirectories)
    : m_assetDirectories(std::move(assetDirectories))
{
}

ControlImageProviderRule::~ControlImageProviderRule() = default;

QImage ThemeControlImageProviderRule::apply(const QString& id, const QSize&) const
{
    if (!id.startsWith(QLatin1String("ui/")))
        return {};
    const QStringList parts = id.split(QLatin1Char('/'));
    QString subFolder;
    for (int i = 1; i < parts.size() - 1; ++i)
        subFolder += parts[i] + QLatin1Char('/');
    const QStringList nameParts = parts.last().split(QLatin1Char('_'));
    for (const QString& dir : m_assetDirectories) {
        const QString folder = dir + QLatin1Char('/') + subFolder;
        for (int n = nameParts.size(); n > 0; --n) {
            QImage image(folder + nameParts.mid(0, n).join(QLatin1Char('_')) + QLatin1String(".png"));
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

QImage ProductsControlImageProviderRule::apply(const QString& id, const QSize&) const
{
    if (!id.startsWith(QLatin1String("products/")))
        return {};
    const QString name = id.section(QLatin1Char('/'), 1, 1);
    for (const QString& dir : m_assetDirectories) {
        QImage image(dir + QLatin1String("/products/") + name + QLatin1String(".png"));
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage FallbackControlImageProviderRule::apply(const QString&, const QSize&) const
{
    for (const QString& dir : m_assetDirectories) {
        QImage image(dir + QLatin1String("/Placeholder.png"));
        if (!image.isNull())
            return image;
    }
    return {};
}

ControlImageProvider::ControlImageProvider(const QUrl& baseUrl)
    : ControlImageProvider(assetDirectories(baseUrl, QCoreApplication::applicationDirPath()))
{
}

ControlImageProvider::ControlImageProvider(const QStringList& assetDirectories)
    : QQuickImageProvider(QQmlImageProviderBase::Image)
    , m_assetDirectories(assetDirectories)
{
    m_rules.push_back(std::make_unique<ThemeControlImageProviderRule>(m_assetDirectories));
    m_rules.push_back(std::make_unique<ProductsControlImageProviderRule>(m_assetDirectories));
    m_rules.push_back(std::make_unique<FallbackControlImageProviderRule>(m_assetDirectories));
}

ControlImageProvider::~ControlImageProvider() = default;

QStringList ControlImageProvider::assetDirectories(const QUrl& baseUrl, const QString& applicationDirectory)
{
    const QString moduleAssets = baseUrl.toLocalFile() + QLatin1String("/asset");
    const bool moduleHasAssets = baseUrl.isLocalFile() && QDir(moduleAssets).exists();
    return {moduleHasAssets ? moduleAssets : applicationDirectory + QLatin1String("/../Resources/asset"),
            applicationDirectory + QLatin1String("/asset")};
}

QImage ControlImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    for (const auto& rule : m_rules) {
        image = rule->apply(id, requestedSize);
        if (!image.isNull())
            break;
    }
    // The file's own size: the image item scales what it gets.
    if (size)
        *size = image.size();
    return image;
}

} // namespace quibel::client

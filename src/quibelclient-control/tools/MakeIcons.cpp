// Draws icon glyphs of an icon font into the asset folder of the image provider:
// icons/<key>.png and icons/<key>_<colour>.png for every palette colour of the theme.
//
// usage: quibelclient-control-icons --font F.ttf --codepoints _variables.scss
//        --theme QbTheme.qml --table icons.table --out DIR [--placeholder]

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kEdge = 48; // the largest size class, in pixels at one pixel per design unit
const char* const kPlainColour = "gray02";     // QbIcon's default colour key
const char* const kPlaceholderGlyph = "broken_image";

// Because it does not return, callers need no error path after it. std::exit does not unwind the
// stack, so destructors of the callers' locals are skipped, and images written earlier stay on
// disk.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "quibelclient-control-icons: %s\n", qPrintable(text));
    std::exit(1);
}

// Text mode turns CRLF line ends into a plain newline, which lets readTable split on that
// character alone.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// "name": e8b6, lines of the font's SCSS code-point map.
std::map<QString, char32_t> readCodepoints(const QString& path)
{
    std::map<QString, char32_t> points;
    // Only quoted names of lower-case letters, digits and underscores match, so other SCSS lines
    // are passed over without an error. The digits are read as hexadecimal: e8b6 becomes 0xE8B6.
    static const QRegularExpression line(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-fA-F]+)"));
    auto it = line.globalMatch(readAll(path));
    while (it.hasNext()) {
        const auto m = it.next();
        // A name that occurs twice keeps its last code point.
        points[m.captured(1)] = m.captured(2).toUInt(nullptr, 16);
    }
    if (points.empty())
        fail(QStringLiteral("no code points in %1").arg(path));
    return points;
}

// The theme's fixed palette, in declaration order.
std::vector<std::pair<QString, QColor>> readPalette(const QString& path)
{
    std::vector<std::pair<QString, QColor>> palette;
    // Only literals of exactly six hex digits count. A colour bound to an expression, or written
    // with eight digits, is left out of the palette and gets no icon files.
    static const QRegularExpression line(
        QStringLiteral("readonly property color (\\w+): \"(#[0-9a-fA-F]{6})\""));
    auto it = line.globalMatch(readAll(path));
    while (it.hasNext()) {
        const auto m = it.next();
        palette.emplace_back(m.captured(1), QColor(m.captured(2)));
    }
    if (palette.empty())
        fail(QStringLiteral("no palette colours in %1").arg(path));
    return palette;
}

// Reads one icon per line, with # starting a comment: "edit  pencil # note" gives the key edit and
// the glyph pencil. A line with one field or three stops the run and is reported by its number
// counted from 1. Unlike the other two readers, this one accepts a file without entries. Repeated
// keys are kept as separate rows, so the later row overwrites the images of the earlier one.
std::vector<std::pair<QString, QString>> readTable(const QString& path)
{
    std::vector<std::pair<QString, QString>> rows;
    const QStringList lines = readAll(path).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (text.isEmpty())
            continue;
        const QStringList fields = text.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() != 2)
            fail(QStringLiteral("%1:%2: expected \"key glyph-name\"").arg(path).arg(i + 1));
        rows.emplace_back(fields[0], fields[1]);
    }
    return rows;
}

// Pairs the font, loaded at kEdge pixels, with the map from glyph names to code points. An outline
// is looked up once with glyph and can then be passed to write for as many colours as needed;
// write is static because it uses neither member.
class GlyphPainter {
public:
    GlyphPainter(const QString& fontPath, std::map<QString, char32_t> codepoints)
        : m_font(fontPath, kEdge)
        , m_codepoints(std::move(codepoints))
    {
        if (!m_font.isValid())
            fail(QStringLiteral("cannot load the icon font %1").arg(fontPath));
    }

    QPainterPath glyph(const QString& name) const
    {
        const auto it = m_codepoints.find(name);
        if (it == m_codepoints.end())
            fail(QStringLiteral("the icon font has no glyph \"%1\"").arg(name));
        const char32_t cp = it->second;
        const QVector<quint32> indexes = m_font.glyphIndexesForString(QString::fromUcs4(&cp, 1));
        // Index 0 is the font's missing-glyph entry. Checking for it catches a name that the map
        // lists but the font cannot draw, which would otherwise yield a wrong image.
        if (indexes.size() != 1 || indexes[0] == 0)
            fail(QStringLiteral("the icon font has no glyph for \"%1\"").arg(name));
        QPainterPath path = m_font.pathForGlyph(indexes[0]);
        // The glyph's em box sits on the baseline: move it into the image.
        path.translate(0, m_font.ascent());
        return path;
    }

    static void write(const QPainterPath& path, const QColor& colour, const QString& file)
    {
        QImage image(kEdge, kEdge, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so the background must be cleared before
        // painting.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = path.boundingRect();
        // Centres the outline's bounding box without scaling it. With left 4, width 32, top 10 and
        // height 20, the shift is 4 both ways, and the box then spans 8 to 40 across and 14 to 34
        // down. An outline larger than kEdge is clipped at the image's edges.
        painter.translate((kEdge - box.width()) / 2 - box.left(), (kEdge - box.height()) / 2 - box.top());
        painter.fillPath(path, colour);
        // Painting has to be finished before the image is saved.
        painter.end();
        if (!image.save(file))
            fail(QStringLiteral("cannot write %1").arg(file));
    }

private:
    QRawFont m_font;
    std::map<QString, char32_t> m_codepoints;
};

} // namespace

int main(int argc, char** argv)
{
    // QRawFont relies on the font support that the application object sets up, so this comes
    // before any font is loaded.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption font(QStringLiteral("font"), QStringLiteral("icon font"), QStringLiteral("file"));
    const QCommandLineOption codepoints(QStringLiteral("codepoints"), QStringLiteral("code-point map"), QStringLiteral("file"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("theme document"), QStringLiteral("file"));
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("icon table"), QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("asset folder"), QStringLiteral("dir"));
    const QCommandLineOption placeholder(QStringLiteral("placeholder"), QStringLiteral("also draw Placeholder.png"));
    parser.addOptions({font, codepoints, theme, table, out, placeholder});
    // An unknown option or a missing value ends the program inside process; the loop below only
    // has to find options that were not given.
    parser.process(app);
    for (const auto& option : {font, codepoints, theme, table, out})
        if (!parser.isSet(option))
            fail(QStringLiteral("--%1 is missing").arg(option.names().first()));

    // The font, code points and palette are read before the output folder is made, so a mistake in
    // them leaves nothing behind.
    const GlyphPainter painter(parser.value(font), readCodepoints(parser.value(codepoints)));
    const auto palette = readPalette(parser.value(theme));
    const QDir dir(parser.value(out));
    if (!dir.mkpath(QStringLiteral("icons")))
        fail(QStringLiteral("cannot create %1/icons").arg(dir.path()));

    // A default QColor is invalid, which is how the check after the loop sees that the name was
    // not found.
    QColor plain;
    for (const auto& [name, colour] : palette)
        if (name == QLatin1String(kPlainColour))
            plain = colour;
    if (!plain.isValid())
        fail(QStringLiteral("the theme has no colour %1").arg(QLatin1String(kPlainColour)));

    // The whole table is parsed before the first image is written, but glyph names are looked up
    // row by row, so an unknown one stops the run with earlier icons already saved. With a palette
    // of three colours, each row writes four files: the plain one and one per colour.
    for (const auto& [key, glyphName] : readTable(parser.value(table))) {
        const QPainterPath path = painter.glyph(glyphName);
        GlyphPainter::write(path, plain, dir.filePath(QStringLiteral("icons/%1.png").arg(key)));
        for (const auto& [name, colour] : palette)
            GlyphPainter::write(path, colour, dir.filePath(QStringLiteral("icons/%1_%2.png").arg(key, name)));
    }
    // The placeholder goes into the output folder itself, not into icons.
    if (parser.isSet(placeholder))
        GlyphPainter::write(painter.glyph(QLatin1String(kPlaceholderGlyph)), plain, dir.filePath(QStringLiteral("Placeholder.png")));
    return 0;
}

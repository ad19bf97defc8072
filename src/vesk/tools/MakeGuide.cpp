// Build tool: turns the Markdown quick start guide into the PDF that Help opens, with Qt's own
// Markdown reader and PDF writer.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <cstdio>

namespace {

// Commands in a monospace face, and no text shaped into ligatures: what a reader copies from
// the PDF is what was written ("fi", not one glyph).
void setFaces(QTextDocument& document)
{
    // The Markdown reader marks code with the platform's fixed font, which without a desktop
    // (the build runs offscreen) is no monospace face at all.
    const QString codeFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    const QString monoFamily = QFontInfo(mono).family();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.fontFixedPitch() || format.fontFamily() == codeFamily
                || block.blockFormat().hasProperty(QTextFormat::BlockCodeFence)) {
                format.setFontFamily(monoFamily);
                format.setFontFixedPitch(true);
            }
            format.setFontStyleStrategy(QFont::PreferNoShaping);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// Each picture as wide as the text (a screen's grab is wider than a page's pixels would show
// it), its side ratio kept; a picture that cannot be read fails the build. width is in the
// writer's pixels; a picture's size is given in pixels of 96 dpi, which the layout scales to
// the writer's resolution.
bool fitPictures(QTextDocument& document, qreal width, int dpi)
{
    width = width * 96 / dpi;
    bool allRead = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull()) {
                std::fprintf(stderr, "cannot read the picture %s\n", qPrintable(format.name()));
                allRead = false;
                continue;
            }
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return allRead;
}

// Top of the block's first line and bottom of its last, in document coordinates.
QPair<qreal, qreal> lineSpan(const QTextDocument& document, const QTextBlock& block)
{
    const QRectF box = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return {box.top(), box.bottom()};
    const QTextLine first = layout->lineAt(0);
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    return {box.top() + first.y(), box.top() + last.y() + last.height()};
}

// Qt lays a document out lazily, up to what was last asked for: asking for the last block's
// place lays out all of it, so the page count and every block's place are final.
void layOutAll(const QTextDocument& document)
{
    document.documentLayout()->blockBoundingRect(document.lastBlock());
}

// A heading whose next block starts on the following page moves to that page.
void keepHeadingsWithTheirText(QTextDocument& document)
{
    const qreal page = document.pageSize().height();
    for (bool moved = true; moved;) {
        moved = false;
        layOutAll(document);
        for (QTextBlock block = document.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            if (format.headingLevel() == 0 || format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const int headingPage = int(lineSpan(document, block).first / page);
            const QTextBlock next = block.next();
            const QTextLine first = next.layout() ? next.layout()->lineAt(0) : QTextLine();
            const qreal nextTop = document.documentLayout()->blockBoundingRect(next).top();
            const qreal firstBottom = first.isValid() ? nextTop + first.y() + first.height() : nextTop;
            if (int(firstBottom / page) == headingPage)
                continue;
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
            break;
        }
    }
}

// Each page of the laid-out document, its number centred in the foot below the text.
void printPages(QTextDocument& document, QPdfWriter& writer, qreal foot)
{
    QPainter painter(&writer);
    layOutAll(document);
    const QSizeF page = document.pageSize();
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, i * page.height()), page);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(document.defaultFont());
        painter.drawText(QRectF(0, page.height(), page.width(), foot), Qt::AlignHCenter | Qt::AlignBottom,
                         QString::number(i + 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vesk-make-guide GUIDE.md OUTPUT.pdf\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Written next to its name and renamed, so a failed run leaves no half file for Help.
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString partial = target + QStringLiteral(".partial");
    bool picturesRead = true;
    {
        QPdfWriter writer(partial);
        writer.setCreator(QStringLiteral("Helvanor VESK"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
        writer.setResolution(300);

        // Laid out for the writer's pages here, so the page breaks are known before printing.
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        // Pictures are named relative to the guide's own folder.
        document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in.fileName()).absolutePath() + QLatin1Char('/')));
        document.setMarkdown(QString::fromUtf8(in.readAll()));
        const QString title = document.firstBlock().text();
        document.setMetaInformation(QTextDocument::DocumentTitle, title);
        writer.setTitle(title);
        setFaces(document);
        // The foot of each page keeps a line for its number.
        const QFontMetricsF numberMetrics(document.defaultFont(), &writer);
        const qreal foot = 2 * numberMetrics.height();
        // Pictures take their size before the pages are laid out.
        picturesRead = fitPictures(document, writer.width() - 2 * document.documentMargin(), writer.logicalDpiX());
        document.setPageSize(QSizeF(writer.width(), writer.height() - foot));
        keepHeadingsWithTheirText(document);
        printPages(document, writer, foot);
    }
    if (!picturesRead) {
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

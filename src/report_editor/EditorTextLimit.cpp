/*
 * Estimates how tall a QTextDocument would be without laying it out. THeightEstimate walks the
 * root frame down through nested frames, table cells and blocks, adding up line heights from font
 * metrics on the given paint device. Line heights are cached by character format index, so each
 * format's metrics are computed once per estimate. LeastFileTextHeight estimates an RTF or plain
 * file before it is loaded, from CountRtfLines. EditorLines turns a height into a count of
 * 10-point Courier New lines.
 */
#include "report_editor/EditorTextLimit.h"

#include "platform/RegularFile.h"
#include "platform/richtext/RtfReader.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// A line of text in this font as the layout places it: ascent, descent and
// leading each rounded up to whole pixels.
double LineHeightOf(const QFontMetricsF& metrics)
{
    return std::ceil(metrics.ascent()) + std::ceil(metrics.descent()) +
           std::ceil(std::max(0.0, metrics.leading()));
}

class THeightEstimate {
public:
    THeightEstimate(const QTextDocument& doc, const QPaintDevice* device) : fDoc(doc), fDevice(device) {}

    double Frame(QTextFrame* frame)
    {
        const QTextFrameFormat f = frame->frameFormat();
        // Margins 4 and 4, border 1 and padding 2 give 14 plus the contents. A fixed height can
        // only raise the result, never shrink it.
        double h = f.topMargin() + f.bottomMargin() + 2 * (f.border() + f.padding());
        if (auto* table = qobject_cast<QTextTable*>(frame))
            h += Rows(*table);
        else
            h += Contents(frame->begin());
        if (f.height().type() == QTextLength::FixedLength)
            h = std::max(h, f.height().rawValue());
        return h;
    }

private:
    double Contents(QTextFrame::iterator it)
    {
        double h = 0;
        for (; !it.atEnd(); ++it)
            h += it.currentFrame() ? Frame(it.currentFrame()) : Block(it.currentBlock());
        return h;
    }

    // Each row as tall as its tallest cell; a cell spanning rows counts in its
    // first row in full.
    double Rows(const QTextTable& table)
    {
        const QTextTableFormat f = table.format();
        // There is one gap before the first row and one after each row: two rows with spacing 2
        // and border 1 give 4 + row0 + 4 + row1 + 4.
        const double between = f.cellSpacing() + 2 * f.border();
        double h = between;
        for (int r = 0; r < table.rows(); ++r) {
            double row = 0;
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // A position covered by a spanning cell returns that cell, whose own row or column
                // differs, so the position is skipped.
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue;
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                const double padding = std::max(cf.topPadding() + cf.bottomPadding(), 2 * f.cellPadding());
                row = std::max(row, Contents(cell.begin()) + padding);
            }
            h += row + between;
        }
        return h;
    }

    // Its lines (line separators start new ones), each as tall as the tallest
    // thing in the paragraph.
    double Block(const QTextBlock& block)
    {
        // Starting from the block's own format gives an empty paragraph one line. Only line
        // separators add lines; soft wrapping is not counted.
        double line = LineHeight(block.charFormatIndex(), block.charFormat());
        long long lines = 1;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            line = std::max(line, LineHeight(fragment.charFormatIndex(), fragment.charFormat()));
            lines += fragment.text().count(QChar::LineSeparator);
        }
        const QTextBlockFormat f = block.blockFormat();
        const double given = f.lineHeight();
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            line *= std::max(1.0, given / 100);
            break;
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight:
            line = std::max(line, given);
            break;
        case QTextBlockFormat::LineDistanceHeight:
            line += std::max(0.0, given);
            break;
        default:
            break;
        }
        return double(lines) * line + f.topMargin() + f.bottomMargin();
    }

    double LineHeight(int index, const QTextCharFormat& format)
    {
        if (const auto known = fHeights.constFind(index); known != fHeights.cend())
            return *known;
        const QFontMetricsF metrics(format.font().resolve(fDoc.defaultFont()), fDevice);
        double h = LineHeightOf(metrics);
        if (format.isImageFormat()) // standing on the base line
            h = std::max(h, PictureHeight(format.toImageFormat()) + std::ceil(metrics.descent()));
        fHeights.insert(index, h);
        return h;
    }

    double PictureHeight(const QTextImageFormat& f) const
    {
        if (f.height() > 0)
            return f.height();
        // With no resource of a known type the size stays invalid with height -1, which the
        // maximum in LineHeight outweighs.
        const QVariant data = fDoc.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QSizeF size;
        if (data.typeId() == QMetaType::QImage)
            size = data.value<QImage>().deviceIndependentSize();
        else if (data.typeId() == QMetaType::QPixmap)
            size = data.value<QPixmap>().deviceIndependentSize();
        else if (data.typeId() == QMetaType::QByteArray)
            size = QImage::fromData(data.toByteArray()).deviceIndependentSize();
        if (f.width() > 0 && size.width() > 0)
            return size.height() * f.width() / size.width();
        return size.height();
    }

    const QTextDocument& fDoc;
    const QPaintDevice* fDevice;
    QHash<int, double> fHeights; // by character format
};

} // namespace

double EstimatedTextHeight(const QTextDocument& doc, const QPaintDevice* device)
{
    return THeightEstimate(doc, device).Frame(doc.rootFrame());
}

double LeastFileTextHeight(const QString& path, const QTextDocument& like, const QPaintDevice* device)
{
    QFile file(path);
    const TRtfReadLimits limits;
    // Returns 0 (no estimate) when the file cannot be opened as a regular file, is larger than the
    // reader's limit, or has an unknown RTF line count.
    if (!OpenRegularFile(file) || file.size() > limits.MaxInputBytes)
        return 0;
    const QByteArray bytes = file.readAll();
    const QFont base = like.defaultFont();
    if (!LooksLikeRtf(bytes)) // plain text: a line for each line end, in the default font
        return double(bytes.count('\n')) * LineHeightOf(QFontMetricsF(base, device));
    const TRtfLineCount count = CountRtfLines(bytes, limits);
    if (count.Unknown)
        return 0;
    double height = 0;
    for (const TRtfLineCount::TLines& lines : count.Lines) {
        // The font as the reader sets it, completed by the document's.
        QFont font = base;
        // HalfPoints 24 gives a 12-point font. Fields left unset, such as an empty family, come
        // from the document's default font through resolve. Without a size the default font is
        // used unchanged.
        if (lines.HalfPoints > 0) {
            QFont set;
            if (!lines.Family.isEmpty())
                set.setFamilies({lines.Family});
            set.setPointSizeF(lines.HalfPoints / 2.0);
            set.setWeight(lines.Bold ? QFont::Bold : QFont::Normal);
            set.setItalic(lines.Italic);
            font = set.resolve(base);
        }
        height += double(lines.Count) * LineHeightOf(QFontMetricsF(font, device));
    }
    return height;
}

double EditorLineHeight(const QPaintDevice* device)
{
    return LineHeightOf(QFontMetricsF(QFont(QStringLiteral("Courier New"), 10), device));
}

long long EditorLines(double height, const QPaintDevice* device)
{
    // The result is rounded up: a height of 100 with 15-pixel lines gives 7.
    return (long long)std::ceil(height / EditorLineHeight(device));
}

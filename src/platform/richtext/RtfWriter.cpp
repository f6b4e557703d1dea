#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/RichTextPictures.h"
#include "platform/richtext/RtfReader.h"
#include "utility/CodePage1252.h"

#include <QBuffer>
#include <QColor>
#include <QStringList>
#include <QVector>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextImageFormat>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Qt::Alignment HorizontalAlignment(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & Qt::AlignJustify)
        return Qt::AlignJustify;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

int Twips(double pixels)
{
    return int(std::lround(pixels * 15.0));
}

class TRtfWriter {
public:
    explicit TRtfWriter(const QTextDocument& doc) : doc_(doc) {}
    QByteArray Write();

private:
    QString Family(const QTextCharFormat& f) const;
    int FontIndex(const QString& family);
    int ColourIndex(const QColor& c);
    void WriteBlock(const QTextBlock& block, bool inTable = false);
    void WriteFrame(const QTextFrame* frame);
    void WriteTable(const QTextTable& table);
    QVector<int> CellRights(const QTextTable& table) const;
    void WriteRun(const QTextCharFormat& f, const QString& text);
    void WritePicture(const QTextImageFormat& f);
    void WriteText(const QString& text);

    const QTextDocument& doc_;
    QStringList fonts_;
    std::vector<QRgb> colours_;
    QByteArray body_;
    QByteArray lastRunHead_;
    qsizetype lastRunEnd_ = -1; // size of body_ right after the last text run
    bool parPending_ = false;   // a paragraph was written; the next one starts with \par
};

namespace {

// The name as the font table holds it and the reader gives it back: no
// separators, control characters or line breaks, at most RtfMaxFontName
// characters, no blanks at the ends.
QString FontTableName(const QString& family)
{
    QString name;
    for (const char32_t c : family.toUcs4()) {
        if (c == U';' || c < 0x20 || c == QChar::LineSeparator)
            continue;
        if (name.size() >= RtfMaxFontName)
            break;
        name += QString::fromUcs4(&c, 1);
    }
    return name.trimmed();
}

} // namespace

// Two families that differ only in what the table cannot hold share one entry.
QString TRtfWriter::Family(const QTextCharFormat& f) const
{
    const QStringList families = f.fontFamilies().toStringList();
    const QString name = families.isEmpty() ? QString() : FontTableName(families.first());
    return name.isEmpty() ? FontTableName(doc_.defaultFont().family()) : name;
}

int TRtfWriter::FontIndex(const QString& family)
{
    int i = int(fonts_.indexOf(family));
    if (i < 0) {
        fonts_ << family;
        i = int(fonts_.size()) - 1;
    }
    return i;
}

int TRtfWriter::ColourIndex(const QColor& c)
{
    const QRgb rgb = c.rgb() | 0xFF000000u;
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i] == rgb)
            return int(i) + 1; // entry 0 is the automatic colour
    colours_.push_back(rgb);
    return int(colours_.size());
}

void TRtfWriter::WriteText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\\' || u == '{' || u == '}') {
            body_ += '\\';
            body_ += char(u);
        } else if (u == '\t') {
            body_ += "\\tab ";
        } else if (u == 0x2028) {
            body_ += "\\line ";
        } else if (u == 0x00A0) {
            body_ += "\\~";
        } else if (u == 0x2011) {
            body_ += "\\_";
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            continue;
        } else if (u < 0x80) {
            body_ += char(u);
        } else if (!QChar::isSurrogate(u) && cp1252::Encodable(u)) {
            static const char hex[] = "0123456789abcdef";
            const unsigned char b = cp1252::FromUnicode(u);
            body_ += "\\'";
            body_ += hex[b >> 4];
            body_ += hex[b & 15];
        } else {
            body_ += "\\u" + QByteArray::number(int(std::int16_t(u))) + '?';
        }
    }
}

void TRtfWriter::WriteRun(const QTextCharFormat& f, const QString& text)
{
    // Text with nothing the file can carry (control characters only) is left
    // out, so its font and colour do not enter the tables.
    QByteArray escaped;
    std::swap(body_, escaped);
    WriteText(text);
    std::swap(body_, escaped);
    if (escaped.isEmpty())
        return;
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : doc_.defaultFont().pointSizeF();
    QByteArray head = "{\\f" + QByteArray::number(FontIndex(Family(f)));
    head += "\\fs" + QByteArray::number(std::max(1L, std::lround(size * 2)));
    if (f.foreground().style() != Qt::NoBrush)
        head += "\\cf" + QByteArray::number(ColourIndex(f.foreground().color()));
    if (f.fontWeight() > QFont::Medium)
        head += "\\b";
    if (f.fontItalic())
        head += "\\i";
    if (f.fontUnderline())
        head += "\\ul";
    if (f.fontStrikeOut())
        head += "\\strike";
    head += ' ';
    // Neighbours that differ only in what the file does not carry become one
    // run, as they will be when the file is read.
    if (head == lastRunHead_ && body_.size() == lastRunEnd_) {
        body_.chop(1);
    } else {
        body_ += head;
        lastRunHead_ = head;
    }
    body_ += escaped;
    body_ += '}';
    lastRunEnd_ = body_.size();
}

void TRtfWriter::WritePicture(const QTextImageFormat& f)
{
    QImage image = PictureImage(doc_, f);
    if (image.isNull())
        return;
    // A picture without a resolution is stored at 96 per inch: read back, it
    // would otherwise take the screen's and be written differently.
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) {
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const double w = f.width() > 0 ? f.width() : image.width();
    const double h = f.height() > 0 ? f.height() : image.height();
    body_ += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
             QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(Twips(w)) + "\\pichgoal" +
             QByteArray::number(Twips(h));
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        body_ += "\r\n";
        body_ += hex.mid(i, 128);
    }
    body_ += "}";
}

void TRtfWriter::WriteBlock(const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat b = block.blockFormat();
    body_ += inTable ? "\\pard\\intbl" : "\\pard";
    const Qt::Alignment a = HorizontalAlignment(b.alignment());
    body_ += a == Qt::AlignHCenter ? "\\qc" : a == Qt::AlignRight ? "\\qr" : a == Qt::AlignJustify ? "\\qj" : "\\ql";
    if (const int fi = Twips(b.textIndent()))
        body_ += "\\fi" + QByteArray::number(fi);
    if (const int li = Twips(b.leftMargin()))
        body_ += "\\li" + QByteArray::number(li);
    if (const int ri = Twips(b.rightMargin()))
        body_ += "\\ri" + QByteArray::number(ri);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat()) {
            for (qsizetype i = 0; i < fragment.length(); ++i)
                WritePicture(f.toImageFormat());
        } else {
            WriteRun(f, fragment.text());
        }
    }
}

// The paragraphs and tables of a frame in order; a table begins a paragraph
// of its own and its \row ends it.
void TRtfWriter::WriteFrame(const QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (parPending_)
            body_ += "\\par\r\n";
        parPending_ = false;
        if (const auto* table = qobject_cast<const QTextTable*>(it.currentFrame())) {
            WriteTable(*table);
        } else if (const QTextFrame* child = it.currentFrame()) {
            WriteFrame(child);
        } else {
            WriteBlock(it.currentBlock());
            parPending_ = true;
        }
    }
}

// Right cell edges in twips: the fixed or percentage widths of the table's
// format, else equal columns over the text width; none wider than the reader takes.
QVector<int> TRtfWriter::CellRights(const QTextTable& table) const
{
    const int columns = table.columns();
    const double textWidth = doc_.textWidth() > 0 ? doc_.textWidth() : 643; // 17 cm at 96 per inch
    const QList<QTextLength> widths = table.format().columnWidthConstraints();
    QVector<int> rights;
    double right = 0;
    for (int c = 0; c < columns; ++c) {
        double w = textWidth / columns;
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength && widths[c].rawValue() > 0)
            w = widths[c].rawValue();
        else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength)
            w = textWidth * widths[c].rawValue() / 100;
        right += std::min(w, RtfMaxColumnTwips / 15.0);
        rights << Twips(right);
    }
    return rights;
}

void TRtfWriter::WriteTable(const QTextTable& table)
{
    const QVector<int> rights = CellRights(table);
    for (int r = 0; r < table.rows(); ++r) {
        body_ += "\\trowd\\trgaph60\\trleft0";
        const bool bordered =
            table.format().border() > 0 && table.format().borderStyle() != QTextFrameFormat::BorderStyle_None;
        for (const int right : rights) {
            if (bordered)
                body_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                         "\\clbrdrr\\brdrs\\brdrw10";
            body_ += "\\cellx" + QByteArray::number(right);
        }
        body_ += "\r\n";
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // a cell spanning several places is written at its first one
            if (cell.row() == r && cell.column() == c) {
                bool firstBlock = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentFrame()) // a table inside a cell is left out
                        continue;
                    if (!firstBlock)
                        body_ += "\\par\r\n";
                    firstBlock = false;
                    WriteBlock(it.currentBlock(), true);
                }
            } else {
                body_ += "\\pard\\intbl";
            }
            body_ += "\\cell\r\n";
        }
        body_ += "\\row\r\n";
    }
    lastRunEnd_ = -1;
}

QByteArray TRtfWriter::Write()
{
    WriteFrame(doc_.rootFrame());
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        std::swap(body_, out);
        WriteText(fonts_[i]);
        std::swap(body_, out);
        out += ";}";
    }
    out += "}\r\n{\\colortbl;";
    for (QRgb c : colours_)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ';';
    out += "}\r\n";
    return out + body_ + "}";
}

} // namespace

QByteArray WriteRtf(const QTextDocument& doc)
{
    return TRtfWriter(doc).Write();
}

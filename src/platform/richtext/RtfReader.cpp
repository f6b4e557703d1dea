#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RichTextPictures.h"
#include "platform/richtext/RtfTableReader.h"
#include "platform/richtext/RtfWords.h"
#include "utility/CodePage1252.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Where the bytes of the current group go; a group opened inside Skip stays Skip, because
// OpenGroup copies the parent's state.
enum class TDest : unsigned char { Text, Skip, FontTable, ColourTable, Picture };

// Compared with == to decide when pending text must be flushed and when the cached character
// format can be reused.
struct TCharState {
    int Font = -1; // font number; -1: the default font
    // 24 half points gives 12 pt in MakeCharFormat.
    int HalfPoints = 24;
    // Index into colours_; an index out of range, or one naming an entry without components, sets
    // no foreground.
    int Colour = 0;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool operator==(const TCharState&) const = default;
};

// Indents are in twips, turned into pixels in MakeBlockFormat; InTable says the paragraph belongs
// in a table cell.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int FirstTwips = 0, LeftTwips = 0, RightTwips = 0;
    bool InTable = false;
    bool operator==(const TParaState&) const = default;
};

struct TGroup {
    TCharState Char;
    TParaState Para;
    TDest Dest = TDest::Text;
    int Uc = 1;
};

// Width and Height are the declared pixel counts, checked before decoding; the goal sizes are
// twips and the scales are percent. HighNibble is -1 when no half byte is waiting, and TooLarge
// means Data was dropped.
struct TPicture {
    enum TKind { None, Png, Jpeg, Dib, Other } Kind = None;
    int Width = 0, Height = 0, GoalWidth = 0, GoalHeight = 0, ScaleX = 100, ScaleY = 100;
    QByteArray Data;
    int HighNibble = -1;
    bool TooLarge = false;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns 0 when fewer than four bytes remain from `at`, so a short header reads as zeros.
quint32 LittleEndian32(const QByteArray& b, int at)
{
    if (b.size() < at + 4)
        return 0;
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

// A device-independent bitmap (header and bits) as a BMP file.
QByteArray BmpFromDib(const QByteArray& dib)
{
    // Example: a 40-byte header, 8 bits per pixel and a colour count of 0 gives 256 colours and a
    // pixel offset of 14 + 40 + 1024 = 1078. An empty result leaves DecodePicture with no valid
    // size.
    if (dib.size() < 40)
        return {};
    const quint32 headerSize = LittleEndian32(dib, 0);
    const quint32 bitCount = LittleEndian32(dib, 14) & 0xFFFF;
    const quint32 compression = LittleEndian32(dib, 16);
    quint32 colours = LittleEndian32(dib, 32);
    if (headerSize < 40 || headerSize > quint32(dib.size()) || colours > 256)
        return {};
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    quint32 offset = 14 + headerSize + 4 * colours;
    // With a 40-byte header, compression 3 puts three 4-byte masks before the pixels.
    if (headerSize == 40 && compression == 3)
        offset += 12;
    QByteArray bmp("BM");
    const quint32 fileSize = 14 + quint32(dib.size());
    // The 14-byte file header: "BM", then file size, a zero for the two reserved fields, and the
    // pixel offset, each 32-bit little-endian.
    for (quint32 v : {fileSize, 0u, offset})
        for (int k = 0; k < 4; ++k)
            bmp += char((v >> (8 * k)) & 0xFF);
    return bmp + dib;
}

class TRtfParser {
public:
    // p_ and end_ point into `in`, which must outlive the parser; tables_ moves the same cursor.
    TRtfParser(const QByteArray& in, QTextCursor& cursor, const TRtfReadLimits& limits)
        : p_(in.constData()), end_(in.constData() + in.size()), cursor_(cursor), limits_(limits), tables_(cursor)
    {
    }

    TRtfReadResult Run();

private:
    // Sets Partial and ends the main loop; what was inserted so far stays in the document.
    void Stop(const QString& problem)
    {
        result_.Status = TRtfReadResult::Partial;
        result_.Problem = problem;
        stopped_ = true;
    }
    void OpenGroup();
    bool CloseGroup(); // true when the outermost group closed
    void ControlWord();
    void ControlSymbol(char c);
    void Word(TRtfWord word, bool hasParam, int param);
    void PictureWord(TRtfWord word, int param);
    void TextWord(TRtfWord word, bool hasParam, int param);
    void TableWord(TRtfWord word, int param);
    void Character(char32_t c);
    void Byte(unsigned char b);
    void Binary(int count);
    void AppendText(char32_t c);
    void PlaceContent();
    void TableStructure(TRtfWord word, int param);
    void Flush();
    void EndParagraph();
    QTextCharFormat MakeCharFormat(const TCharState& c) const;
    QTextBlockFormat MakeBlockFormat(const TParaState& p) const;
    void CommitFont();
    void CommitColour();
    void FinishPicture();
    QImage DecodePicture(QString& problem) const;

    const char* p_;
    const char* end_;
    QTextCursor& cursor_;
    TRtfReadLimits limits_;
    TRtfReadResult result_;
    bool stopped_ = false;

    // Saved states of the enclosing groups; the outermost group is never pushed, so an empty stack
    // means the closing brace ends the text.
    std::vector<TGroup> stack_;
    TGroup cur_;
    // Set by \* and consumed by the very next control word.
    bool starPending_ = false;
    int ucSkip_ = 0;

    // Text not yet inserted, all of it in pendingChar_.
    QString pending_;
    TCharState pendingChar_;
    TCharState cachedChar_;
    QTextCharFormat cachedFormat_;
    bool formatCached_ = false;
    // The paragraph state last set on the cursor's block; blockParaSet_ is false when the cursor
    // has moved to a block whose format it does not know.
    TParaState blockPara_;
    bool blockParaSet_ = false;

    std::map<int, QString> fonts_;
    int defaultFont_ = 0;
    // Number of the font table entry being read; fontName_ collects its name until ';' or the
    // group end.
    int tableFont_ = 0;
    QString fontName_;

    std::vector<QColor> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an entry with no colour words (an invalid QColor) apart from black.
    bool colourGiven_ = false;

    TPicture picture_;
    TRtfTableReader tables_;
};

TRtfReadResult TRtfParser::Run()
{
    // Skips the blanks that LooksLikeRtf allows before the brace.
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t'))
        ++p_;
    ++p_; // the opening brace, checked by the caller
    bool closed = false;
    while (p_ < end_ && !stopped_ && !closed) {
        const char c = *p_++;
        switch (c) {
        case '{':
            OpenGroup();
            break;
        case '}':
            closed = CloseGroup();
            break;
        case '\\':
            if (p_ >= end_)
                break;
            if (IsLetter(*p_))
                ControlWord();
            else
                ControlSymbol(*p_++);
            break;
        // Raw line ends carry no meaning in RTF.
        case '\r':
        case '\n':
            break;
        default:
            Byte(static_cast<unsigned char>(c));
        }
    }
    // The last block gets no \par, so its pending text and paragraph format are applied here.
    Flush();
    cursor_.setBlockFormat(MakeBlockFormat(cur_.Para));
    if (!closed && !stopped_)
        Stop(QStringLiteral("the text ends before its last closing brace"));
    return result_;
}

void TRtfParser::OpenGroup()
{
    // With the default limit of 1000, a brace that would push the stack from 999 to 1000 entries
    // stops the reading.
    if (int(stack_.size()) + 1 >= limits_.MaxGroupDepth) {
        Stop(QStringLiteral("groups are nested more than %1 deep").arg(limits_.MaxGroupDepth));
        return;
    }
    stack_.push_back(cur_);
    // Groups nested in a picture are skipped, so their text never mixes with the picture's hex
    // data.
    if (cur_.Dest == TDest::Picture)
        cur_.Dest = TDest::Skip;
    starPending_ = false;
}

bool TRtfParser::CloseGroup()
{
    // A closing brace with nothing saved is the outermost one.
    if (stack_.empty())
        return true;
    const TDest leaving = cur_.Dest;
    cur_ = stack_.back();
    stack_.pop_back();
    // Only the picture group itself ends the picture; its nested groups are Skip.
    if (leaving == TDest::Picture && cur_.Dest != TDest::Picture)
        FinishPicture();
    // A last font entry without ';' is still kept.
    if (leaving == TDest::FontTable && !fontName_.isEmpty())
        CommitFont();
    ucSkip_ = 0;
    starPending_ = false;
    return false;
}

void TRtfParser::ControlWord()
{
    const char* start = p_;
    while (p_ < end_ && IsLetter(*p_))
        ++p_;
    const std::string_view name(start, size_t(p_ - start));
    bool negative = false, hasParam = false;
    long long value = 0;
    // '-' is a sign only when a digit follows.
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && *(p_ + 1) >= '0' && *(p_ + 1) <= '9') {
        negative = true;
        ++p_;
    }
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        hasParam = true;
        // Digits beyond about 1e11 stop growing the value, so it cannot overflow before being
        // clamped to the int range.
        if (value < 100000000000LL)
            value = value * 10 + (*p_ - '0');
        ++p_;
    }
    // One space ends a control word and is part of it.
    if (p_ < end_ && *p_ == ' ')
        ++p_;
    value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);
    const TRtfWord word = LookUpRtfWord(name);
    if (word != TRtfWord::U)
        ucSkip_ = 0;
    Word(word, hasParam, int(value));
}

void TRtfParser::ControlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes go through Byte, so Skip drops them and a picture ignores
        // them as non-hex.
        Byte(static_cast<unsigned char>(c));
        break;
    case '~':
        Character(0x00A0);
        break;
    case '_':
        Character(0x2011);
        break;
    case '\'':
        if (end_ - p_ >= 2 && HexValue(p_[0]) >= 0 && HexValue(p_[1]) >= 0) {
            const int b = HexValue(p_[0]) * 16 + HexValue(p_[1]);
            p_ += 2;
            if (cur_.Dest == TDest::Picture)
                break;
            Character(cp1252::ToUnicode(static_cast<unsigned char>(b)));
        }
        break;
    case '*':
        starPending_ = true;
        break;
    case '\r':
    case '\n':
        // A backslash before a line end is read as \par.
        Word(TRtfWord::Par, false, 0);
        break;
    default: // \- optional hyphen, \| \: index marks and unknown symbols
        break;
    }
}

void TRtfParser::Byte(unsigned char b)
{
    switch (cur_.Dest) {
    case TDest::Picture: {
        // Non-hex bytes such as blanks are ignored, and the high nibble waits across them: "8 9"
        // gives 0x89.
        const int v = HexValue(char(b));
        if (v < 0 || picture_.TooLarge)
            return;
        if (picture_.HighNibble < 0) {
            picture_.HighNibble = v;
            return;
        }
        // Once the limit is reached, the data is cleared and the rest ignored; FinishPicture then
        // reports the picture as too large.
        if (picture_.Data.size() >= limits_.MaxPictureBytes) {
            picture_.TooLarge = true;
            picture_.Data.clear();
            return;
        }
        picture_.Data += char(picture_.HighNibble * 16 + v);
        picture_.HighNibble = -1;
        return;
    }
    case TDest::Skip:
        return;
    default:
        // Control bytes below 0x20 other than tab are dropped.
        if (b == '\t')
            Character(U'\t');
        else if (b >= 0x20)
            Character(cp1252::ToUnicode(b));
    }
}

void TRtfParser::Character(char32_t c)
{
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (cur_.Dest) {
    case TDest::Text:
        AppendText(c);
        break;
    case TDest::FontTable:
        // ';' ends a font entry; names are cut at RtfMaxFontName characters.
        if (c == U';')
            CommitFont();
        else if (fontName_.size() < RtfMaxFontName)
            fontName_ += QString::fromUcs4(&c, 1);
        break;
    case TDest::ColourTable:
        // Colour components come through TableWord; only the ';' that ends an entry matters here.
        if (c == U';')
            CommitColour();
        break;
    default:
        break;
    }
}

// Content of the current paragraph goes into its table cell, or after the table.
void TRtfParser::PlaceContent()
{
    if (!tables_.MustMove(cur_.Para.InTable))
        return;
    // Pending text belongs where the cursor was before it moves.
    Flush();
    tables_.Place(cur_.Para.InTable);
    blockParaSet_ = false; // the cursor's block has a format of its own
}

void TRtfParser::TableStructure(TRtfWord word, int param)
{
    switch (word) {
    case TRtfWord::Trowd: tables_.RowDefinition(); break;
    case TRtfWord::Trleft: tables_.RowLeft(param); break;
    case TRtfWord::Cellx: tables_.CellRight(param); break;
    case TRtfWord::CellBorder: tables_.CellBorder(); break;
    case TRtfWord::Intbl: cur_.Para.InTable = true; break;
    case TRtfWord::Cell:
        // A \cell puts the paragraph into a table even without \intbl.
        cur_.Para.InTable = true; // a cell end is inside a table whatever came before
        PlaceContent();
        // The cell's last paragraph gets its format before the column advances.
        Flush();
        cursor_.setBlockFormat(MakeBlockFormat(cur_.Para));
        tables_.EndCell();
        break;
    case TRtfWord::Row:
        Flush();
        tables_.EndRow();
        // EndRow moves the cursor after the table, into a block whose format is not known.
        blockParaSet_ = false;
        break;
    default: break;
    }
}

void TRtfParser::AppendText(char32_t c)
{
    PlaceContent();
    // A change of character state first inserts the text gathered under the old state.
    if (!(cur_.Char == pendingChar_)) {
        Flush();
        pendingChar_ = cur_.Char;
    }
    // Code points above U+FFFF become a surrogate pair.
    if (c > 0xFFFF)
        pending_ += QString::fromUcs4(&c, 1);
    else
        pending_ += QChar(char16_t(c));
}

void TRtfParser::Flush()
{
    if (pending_.isEmpty())
        return;
    // The format is rebuilt only when the character state differs from the last one used.
    if (!formatCached_ || !(cachedChar_ == pendingChar_)) {
        cachedFormat_ = MakeCharFormat(pendingChar_);
        cachedChar_ = pendingChar_;
        formatCached_ = true;
    }
    cursor_.insertText(pending_, cachedFormat_);
    pending_.clear();
}

void TRtfParser::EndParagraph()
{
    PlaceContent();
    Flush();
    // A new block starts with the format of the one before it.
    if (!blockParaSet_ || !(blockPara_ == cur_.Para)) {
        cursor_.setBlockFormat(MakeBlockFormat(cur_.Para));
        blockPara_ = cur_.Para;
        blockParaSet_ = true;
    }
    cursor_.insertBlock();
}

QTextCharFormat TRtfParser::MakeCharFormat(const TCharState& c) const
{
    QTextCharFormat f;
    // Font -1 means the \deff font; an unknown number falls back to it, and when that is missing
    // too no family is set.
    auto font = fonts_.find(c.Font >= 0 ? c.Font : defaultFont_);
    if (font == fonts_.end())
        font = fonts_.find(defaultFont_);
    if (font != fonts_.end())
        f.setFontFamilies(QStringList{font->second});
    // The clamp in TextWord keeps this between 1 and 1638 points.
    f.setFontPointSize(c.HalfPoints / 2.0);
    if (c.Colour >= 0 && size_t(c.Colour) < colours_.size() && colours_[size_t(c.Colour)].isValid())
        f.setForeground(colours_[size_t(c.Colour)]);
    f.setFontWeight(c.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.Italic);
    f.setFontUnderline(c.Underline);
    f.setFontStrikeOut(c.Strike);
    return f;
}

QTextBlockFormat TRtfParser::MakeBlockFormat(const TParaState& p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.Align);
    // 15 twips per pixel: 1440 twips (one inch) gives 96 pixels.
    f.setTextIndent(p.FirstTwips / 15.0);
    f.setLeftMargin(p.LeftTwips / 15.0);
    f.setRightMargin(p.RightTwips / 15.0);
    return f;
}

void TRtfParser::CommitFont()
{
    // A repeated font number replaces the earlier name.
    fonts_[tableFont_] = fontName_.trimmed();
    fontName_.clear();
}

void TRtfParser::CommitColour()
{
    // Entries past 4096 are not kept, so \cf indices that refer to them set no foreground.
    if (colours_.size() < 4096)
        colours_.push_back(colourGiven_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colourGiven_ = false;
}

// A picture comes back null with the reason in `problem` when it is left out.
QImage TRtfParser::DecodePicture(QString& problem) const
{
    QByteArray bytes;
    const char* format = nullptr;
    switch (picture_.Kind) {
    case TPicture::Png:
        bytes = picture_.Data;
        format = "PNG";
        break;
    case TPicture::Jpeg:
        bytes = picture_.Data;
        format = "JPEG";
        break;
    case TPicture::Dib:
        bytes = BmpFromDib(picture_.Data);
        format = "BMP";
        break;
    default:
        problem = QStringLiteral("a picture of a kind this program does not read was left out");
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // size() reads only the header, so the limits are checked before any pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid()) {
        problem = QStringLiteral("an unreadable picture was left out");
        return {};
    }
    // The writer stores pictures as PNG, which holds no more rows or columns than this.
    if (qint64(size.width()) * size.height() > limits_.MaxPicturePixels || size.width() > RtfMaxPictureSide ||
        size.height() > RtfMaxPictureSide) {
        problem = QStringLiteral("a picture of %1 x %2 pixels was left out: it is too large")
                      .arg(size.width())
                      .arg(size.height());
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        problem = QStringLiteral("an unreadable picture was left out: %1").arg(reader.errorString());
    return image;
}

void TRtfParser::FinishPicture()
{
    // Negative declared sizes count as 0; this check runs before decoding.
    const qint64 declared = qint64(std::max(picture_.Width, 0)) * std::max(picture_.Height, 0);
    QImage image;
    // The reason used when the picture is not decoded at all.
    QString problem = QStringLiteral("a picture was left out: it is too large");
    if (!picture_.TooLarge && declared <= limits_.MaxPicturePixels)
        image = DecodePicture(problem);
    if (image.isNull()) {
        // Only the first problem is reported, but every dropped picture is counted.
        if (result_.Problem.isEmpty())
            result_.Problem = problem;
        ++result_.PicturesDropped;
    } else {
        PlaceContent();
        Flush();
        // Scales are clamped to 1..10000 percent. Example: \picwgoal1440 with \picscalex50 gives
        // 96 * 0.5 = 48 pixels wide.
        const double sx = std::clamp(picture_.ScaleX, 1, 10000) / 100.0;
        const double sy = std::clamp(picture_.ScaleY, 1, 10000) / 100.0;
        const double w = picture_.GoalWidth > 0 ? picture_.GoalWidth / 15.0 : image.width();
        const double h = picture_.GoalHeight > 0 ? picture_.GoalHeight / 15.0 : image.height();
        InsertPicture(cursor_, image, QSizeF(w * sx, h * sy));
    }
    picture_ = TPicture();
}

void TRtfParser::Binary(int count)
{
    // A negative count or one that runs past the end stops reading, since the raw bytes cannot be
    // skipped.
    if (count < 0 || count > end_ - p_) {
        Stop(QStringLiteral("binary data runs beyond the end of the text"));
        return;
    }
    if (cur_.Dest == TDest::Picture && !picture_.TooLarge) {
        if (picture_.Data.size() + count > limits_.MaxPictureBytes) {
            picture_.TooLarge = true;
            picture_.Data.clear();
        } else {
            picture_.Data.append(p_, count);
        }
    }
    // Outside a picture the raw bytes are consumed unread.
    p_ += count;
}


void TRtfParser::PictureWord(TRtfWord word, int param)
{
    switch (word) {
    case TRtfWord::PngBlip: picture_.Kind = TPicture::Png; break;
    case TRtfWord::JpegBlip: picture_.Kind = TPicture::Jpeg; break;
    case TRtfWord::DiBitmap: picture_.Kind = TPicture::Dib; break;
    case TRtfWord::OtherPicture: picture_.Kind = TPicture::Other; break;
    case TRtfWord::PicW: picture_.Width = param; break;
    case TRtfWord::PicH: picture_.Height = param; break;
    case TRtfWord::PicWGoal: picture_.GoalWidth = param; break;
    case TRtfWord::PicHGoal: picture_.GoalHeight = param; break;
    case TRtfWord::PicScaleX: picture_.ScaleX = param; break;
    case TRtfWord::PicScaleY: picture_.ScaleY = param; break;
    default: break;
    }
}

void TRtfParser::TableWord(TRtfWord word, int param)
{
    // In the font table only \f matters: it numbers the entry being read.
    if (cur_.Dest == TDest::FontTable) {
        if (word == TRtfWord::F)
            tableFont_ = param;
        return;
    }
    // Components are clamped: \red300 gives 255.
    const int v = std::clamp(param, 0, 255);
    if (word == TRtfWord::Red || word == TRtfWord::Green || word == TRtfWord::Blue)
        colourGiven_ = true;
    if (word == TRtfWord::Red)
        red_ = v;
    else if (word == TRtfWord::Green)
        green_ = v;
    else if (word == TRtfWord::Blue)
        blue_ = v;
}

void TRtfParser::Word(TRtfWord word, bool hasParam, int param)
{
    // \* applies to this word only, whatever the word is.
    const bool star = starPending_;
    starPending_ = false;
    switch (word) {
    // Handled before the destination checks, so raw bytes are skipped even in Skip.
    case TRtfWord::Bin: // raw bytes, skipped in every destination but a picture
        Binary(param);
        return;
    case TRtfWord::Skipped:
        cur_.Dest = TDest::Skip;
        return;
    case TRtfWord::FontTable:
        // A table destination inside a skipped group stays skipped.
        cur_.Dest = cur_.Dest == TDest::Skip ? TDest::Skip : TDest::FontTable;
        return;
    case TRtfWord::ColourTable:
        cur_.Dest = cur_.Dest == TDest::Skip ? TDest::Skip : TDest::ColourTable;
        return;
    case TRtfWord::Pict:
        if (cur_.Dest != TDest::Skip) {
            // Text before the picture is inserted first, and any earlier picture state is
            // discarded.
            Flush();
            cur_.Dest = TDest::Picture;
            picture_ = TPicture();
        }
        return;
    case TRtfWord::ShpPict:
        // The destination is left as it is, so a \pict group inside is read.
        return;
    default:
        break;
    }
    // A starred word not handled above marks an unknown ignorable destination; in Skip every other
    // word is ignored.
    if (star || cur_.Dest == TDest::Skip) {
        // An ignorable destination this reader does not know.
        if (star)
            cur_.Dest = TDest::Skip;
        return;
    }
    if (cur_.Dest == TDest::Picture) {
        PictureWord(word, param);
        return;
    }
    if (cur_.Dest == TDest::FontTable || cur_.Dest == TDest::ColourTable) {
        TableWord(word, param);
        return;
    }
    TextWord(word, hasParam, param);
}

void TRtfParser::TextWord(TRtfWord word, bool hasParam, int param)
{
    // A word with no parameter or a nonzero one turns the attribute on: \b sets bold, \b0 clears
    // it.
    const bool on = !hasParam || param != 0;
    TCharState& c = cur_.Char;
    TParaState& para = cur_.Para;
    switch (word) {
    case TRtfWord::Par: EndParagraph(); break;
    case TRtfWord::Line: Character(0x2028); break;
    case TRtfWord::Tab: Character(U'\t'); break;
    case TRtfWord::EmDash: Character(0x2014); break;
    case TRtfWord::EnDash: Character(0x2013); break;
    case TRtfWord::Bullet: Character(0x2022); break;
    case TRtfWord::LQuote: Character(0x2018); break;
    case TRtfWord::RQuote: Character(0x2019); break;
    case TRtfWord::LDblQuote: Character(0x201C); break;
    case TRtfWord::RDblQuote: Character(0x201D); break;
    case TRtfWord::EmSpace: Character(0x2003); break;
    case TRtfWord::EnSpace: Character(0x2002); break;
    case TRtfWord::Plain: c = TCharState(); break;
    case TRtfWord::F: c.Font = param; break;
    // \fs without a number resets the size to 12 pt.
    case TRtfWord::Fs: c.HalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24; break;
    case TRtfWord::Cf: c.Colour = param; break;
    case TRtfWord::B: c.Bold = on; break;
    case TRtfWord::I: c.Italic = on; break;
    case TRtfWord::Ul: c.Underline = on; break;
    case TRtfWord::UlNone: c.Underline = false; break;
    case TRtfWord::Strike: c.Strike = on; break;
    case TRtfWord::Pard: para = TParaState(); break;
    case TRtfWord::Ql: para.Align = Qt::AlignLeft; break;
    case TRtfWord::Qc: para.Align = Qt::AlignHCenter; break;
    case TRtfWord::Qr: para.Align = Qt::AlignRight; break;
    case TRtfWord::Qj: para.Align = Qt::AlignJustify; break;
    // Indents are clamped to ±31680 twips (22 inches).
    case TRtfWord::Fi: para.FirstTwips = std::clamp(param, -31680, 31680); break;
    case TRtfWord::Li: para.LeftTwips = std::clamp(param, -31680, 31680); break;
    case TRtfWord::Ri: para.RightTwips = std::clamp(param, -31680, 31680); break;
    case TRtfWord::Trowd: case TRtfWord::Trleft: case TRtfWord::Cellx: case TRtfWord::CellBorder:
    case TRtfWord::Intbl:
    case TRtfWord::Cell: case TRtfWord::Row:
        TableStructure(word, param);
        break;
    case TRtfWord::Deff: defaultFont_ = param; break;
    case TRtfWord::Uc: cur_.Uc = std::clamp(param, 0, 10); break;
    case TRtfWord::U: {
        const int unit = param < 0 ? param + 65536 : param;
        ucSkip_ = 0;
        if (unit > 0 && unit <= 0xFFFF)
            AppendText(char32_t(unit));
        ucSkip_ = cur_.Uc;
        break;
    }
    default: break;
    }
}

} // namespace

bool LooksLikeRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    // mid returns fewer than five bytes near the end, so short input does not match.
    return bytes.mid(i, 5) == "{\\rtf";
}

TRtfReadResult InsertRtf(const QByteArray& rtf, QTextCursor& cursor, const TRtfReadLimits& limits)
{
    if (!LooksLikeRtf(rtf))
        return {TRtfReadResult::Refused, QStringLiteral("the text is not rich text"), 0};
    if (rtf.size() > limits.MaxInputBytes)
        return {TRtfReadResult::Refused, QStringLiteral("the text is too large"), 0};
    // The removal of the selection and the whole insertion form one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    TRtfParser parser(rtf, cursor, limits);
    TRtfReadResult result = parser.Run();
    cursor.endEditBlock();
    return result;
}

TRtfReadResult ReadRtf(const QByteArray& rtf, QTextDocument& doc, const TRtfReadLimits& limits)
{
    if (!LooksLikeRtf(rtf))
        return {TRtfReadResult::Refused, QStringLiteral("the text is not rich text"), 0};
    if (rtf.size() > limits.MaxInputBytes)
        return {TRtfReadResult::Refused, QStringLiteral("the text is too large"), 0};
    const bool undo = doc.isUndoRedoEnabled();
    // Undo is off while the document is cleared and filled, then set back to what it was.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    TRtfParser parser(rtf, cursor, limits);
    TRtfReadResult result = parser.Run();
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    return result;
}

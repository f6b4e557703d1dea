#pragma once
// TPdfCanvas: writes the content stream of one page. One method per content
// operator, text in the page's current font (standard, TrueType WinAnsi, or its
// Unicode companion for other characters, with a fall-back face for missing
// glyphs), text in rectangles, ellipses, rounded rectangles and elliptic arcs as
// Bézier paths, external objects, marked content, and the mapping from metafile
// (logical) units to PDF points that a metafile renderer sets up.
//
// Coordinates are PDF points, y upwards, unless a method says "Logical".

#include "pdf/PdfArc.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace qpdf {

class TPdfDocument;
class TPdfPage;
class TPdfStream;
class TPdfWrite;

enum class TPdfAlignment { paLeftJustify, paRightJustify, paCenter };

struct TPdfPoint32 {
    int X = 0, Y = 0;
};

class TPdfCanvas {
public:
    explicit TPdfCanvas(TPdfDocument* aDoc);
    virtual ~TPdfCanvas() = default;
    virtual void SetPage(TPdfPage* aPage);
    TPdfPage* Page() const;    // raises "GetPage" without a page
    TPdfPage* PageOrNull() const { return FPage; }
    TPdfDocument* Doc() const; // raises "GetDoc" without a document
    TPdfStream* Contents() const { return FContents; }
    bool RightToLeftText() const { return fRightToLeftText; }
    void SetRightToLeftText(bool v) { fRightToLeftText = v; }

    // ---- graphics state and paths
    void GSave();
    void GRestore();
    void ConcatToCTM(double a, double b, double c, double d, double e, double f, int decimals = 6);
    void SetFlat(int flatness);
    void SetLineCap(int cap);
    void SetLineJoin(int join);
    void SetDash(const std::vector<int>& values, int phase);
    void SetLineWidth(double w);
    void SetMiterLimit(double m);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveToC(double x1, double y1, double x2, double y2, double x3, double y3);
    void CurveToV(double x2, double y2, double x3, double y3);
    void CurveToY(double x1, double y1, double x3, double y3);
    void Rectangle(double x, double y, double width, double height);
    void Closepath();
    void Stroke();
    void ClosePathStroke();
    void Fill();
    void EoFill();
    void FillStroke();
    void ClosepathFillStroke();
    void EofillStroke();
    void ClosepathEofillStroke();
    void Clip();
    void EoClip();
    void NewPath();
    bool IsNewPath() const { return FNewPath; }
    void SetNewPath(bool v) { FNewPath = v; }
    void SetRGBFillColor(std::int32_t color);
    void SetRGBStrokeColor(std::int32_t color);
    void SetCMYKFillColor(int c, int m, int y, int k);
    void SetCMYKStrokeColor(int c, int m, int y, int k);
    void Ellipse(double x, double y, double width, double height);
    void RoundRect(double x1, double y1, double x2, double y2, double cx, double cy);

    // ---- text state and operators
    void SetCharSpace(double v);
    void SetWordSpace(double v);
    void SetLeading(double v);
    void SetHorizontalScaling(double v);
    void SetFontAndSize(std::string_view shortCut, double size);
    void SetTextRenderingMode(int mode);
    void SetTextRise(int rise);
    void BeginText();
    void EndText();
    void MoveTextPoint(double tx, double ty);
    void SetTextMatrix(double a, double b, double c, double d, double x, double y);
    void MoveToNextLine();
    void ExecuteXObject(std::string_view name);

    // ---- fonts (the page's current font and size change)
    void SetPDFFont(TPdfFont* aFont, double aSize);
    // A face by name; aForceTTF >= 0 picks a face index and leaves the page's font alone.
    // Never null while the document has a page: a last resort face or Helvetica stands in.
    TPdfFont* SetFont(std::string_view aName, double aSize, TPdfFontStyles aStyle, int aCharSet = -1,
                      int aForceTTF = -1, bool aIsFixedWidth = false);
    TPdfFont* SetFont(const TPdfLogFont& aLogFont, double aSize);

    // ---- text
    // 8-bit text of the document's code page.
    void ShowText(std::string_view text, bool nextLine = false);
    // UTF-16 text, characters outside WinAnsi as glyphs of the Unicode companion.
    void ShowText(std::u16string_view text, bool nextLine = false);
    // Glyph numbers of the current TrueType font; attributes (2 bytes per glyph) may be null.
    void ShowGlyph(const std::uint16_t* glyphs, int count, const std::uint16_t* visAttrs = nullptr);
    void TextOut(double x, double y, std::string_view text);
    void TextOutW(double x, double y, std::u16string_view text);
    double TextWidth(std::string_view text) const;
    int MeasureText(std::string_view text, double width) const;
    double UnicodeTextWidth(std::u16string_view text);
    // aRect in points with Top above Bottom.
    void TextRect(const TPdfRect& aRect, std::string_view text, TPdfAlignment alignment, bool clipping);
    void MultilineTextRect(const TPdfRect& aRect, std::string_view text, bool wordWrap);
    // The next word from 0-based `index`, which moves past it.
    static std::string GetNextWord(std::string_view s, std::size_t& index);

    // ---- external objects and optional content
    void DrawXObject(double x, double y, double aWidth, double aHeight, std::string_view name);
    void DrawXObjectEx(double x, double y, double aWidth, double aHeight, double clipX, double clipY,
                       double clipWidth, double clipHeight, std::string_view name);
    void BeginMarkedContent(TPdfObject* group = nullptr);
    void EndMarkedContent();

    // ---- metafile coordinate mapping (set by a metafile renderer)
    struct TMapping {
        float FactorX = 1, FactorY = 1;
        float OffsetXDef = 0, OffsetYDef = 0;
        float WorldFactorX = 1, WorldFactorY = 1, WorldOffsetX = 0, WorldOffsetY = 0;
        float DevScaleX = 1, DevScaleY = 1;
        TPdfPoint32 WinSize{1, 1}, ViewSize{1, 1}, WinOrg, ViewOrg;
        int MappingMode = 1;
    };
    TMapping& Mapping() { return fMap; }
    float Factor() const { return FFactor; } // points per screen pixel
    void SetFactor(float f) { FFactor = f; }   // until the next SetPage
    double WindowToViewportX(double x) const;
    double WindowToViewportY(double y) const;
    // Logical units to points: world transform, window/viewport, device scale, offsets.
    double ToPdfX(double x) const;
    double ToPdfY(double y) const;
    // The same for a point the world transform has already placed.
    double PageToPdfX(double x) const;
    double PageToPdfY(double y) const;
    // Right and bottom are exclusive (the last unit is right - 1, bottom - 1).
    TPdfRect ToPdfRect(double left, double top, double right, double bottom, bool normalize) const;
    void LogicalMoveTo(int x, int y);
    void LogicalLineTo(int x, int y);
    void LogicalCurveTo(int x1, int y1, int x2, int y2, int x3, int y3);
    void LogicalRoundRect(int x1, int y1, int x2, int y2, int cx, int cy);
    void LogicalArc(int centerX, int centerY, int width, int height, int startX, int startY, int endX,
                    int endY, bool clockwise, TArcKind kind, TPdfPoint32& position);

private:
    TPdfWrite* W() const;
    TPdfFontTrueType* CurrentTrueType() const;
    int FaceIndexFor(std::string_view aName, bool aIsFixedWidth);
    TPdfFont* StandardFont(std::string_view aName, TPdfFontStyles aStyle);
    void WriteWinAnsiRun(std::string_view bytes, TPdfFont* font);
    void AddUnicodeHexText(std::u16string_view text, bool nextLine);
    std::uint16_t GlyphOfUsed(TPdfFontTrueType* font, char32_t c);
    // The WinAnsi face that shows `c` where `font` cannot: the document's fall-back
    // face, else a face found by fontconfig; null when no installed face has it.
    TPdfFontTrueType* FallBackFont(char32_t c, const TPdfFontTrueType* font);
    void AddGlyph(char32_t c, TPdfFontTrueType* font, int& state, bool& first, bool nextLine);
    void CloseGlyphString(int& state, bool& first, bool nextLine);
    void ShowOperator(bool& first, bool nextLine);
    void MakeXObjectAvailable(std::string_view name);

    TPdfDocument* FDoc;
    TPdfPage* FPage = nullptr;
    TPdfStream* FContents = nullptr;
    float FFactor = 0.75f;
    TMapping fMap;
    bool FNewPath = false;
    bool fRightToLeftText = false;
    std::string FPreviousRasterFontName;
    int FPreviousRasterFontIndex = -1;
};

} // namespace qpdf

#pragma once
// TPdfEnum: one rendering of a metafile onto a PDF canvas, with its model of the
// device context (a stack of states, the handle table of pens, brushes and
// fonts) and the caches that keep colour, dash and width operators from being
// written twice.

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfEnumRegion.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfRenderEmf.h"
#include "pdf/PdfTransform.h"
#include "pdf/PdfTypes.h"
#include "platform/emf/EmfReader.h"

#include <cstdint>
#include <vector>

namespace qpdf {

class TPdfCanvas;

struct TFontSpec {
    int angle = 0;            // degrees
    int ascent = 0, descent = 0; // logical units
    int cell = 0;             // cell height without internal leading
};

struct TPdfEnumDC {
    TPdfPoint32 Position;
    bool Moved = false;
    TPdfPoint32 WindowExt{1, 1}, ViewportExt{1, 1}, WindowOrg, ViewportOrg;
    TPdfTransform WorldTransform;
    TPdfRegion MetaRgn, ClipRgn; // points, top measured from the page top
    bool ClipRgnNull = true;
    int MapMode = 1, PolyFillMode = 1, StretchBltMode = 3, ArcDirection = 1;
    bool PenNull = false;
    std::uint32_t PenColor = 0;
    int PenStyle = 0;
    float PenWidth = 0;
    bool BrushNull = true;
    std::uint32_t BrushColor = 0;
    int BrushStyle = 0;
    std::uint32_t TextColor = 0, TextAlign = 0, BkMode = 0, BkColor = 0;
    TFontSpec FontSpec;
    emf::LogFont LogFont;
};

struct TPdfEnumObject {
    enum Kind { Free = 0, Pen = 1, Brush = 2, Font = 6 };
    int kind = Free;
    std::uint32_t PenColor = 0;
    int PenStyle = 0;
    float PenWidth = 0;
    std::uint32_t BrushColor = 0;
    bool BrushNull = false;
    int BrushStyle = 0;
    TFontSpec FontSpec;
    emf::LogFont LogFont;
};

class TPdfEnum {
public:
    static constexpr int MaxStates = 32;

    TPdfEnum(TPdfCanvas& canvas, const TPdfRenderOptions& options, int width, int height);
    // `reader` is given with the header record.
    void Record(const emf::EmfRecord& r, const emf::EmfReader* reader = nullptr);
    // Closes what the records left open in the content stream (the path clip).
    void Finish();

private:
    TPdfEnumDC& dc() { return DC[std::size_t(nDC)]; }
    void Header(const emf::EmfReader* reader, const emf::EmfRecord& r);
    void StateRecord(const emf::EmfRecord& r);
    void MoveTo(const emf::EmfRecord& r);
    void FillRgn(const emf::EmfRecord& r);
    void DrawPoly(const emf::EmfRecord& r);
    void PolyPoly(const emf::EmfRecord& r);
    void PolyDraw(const emf::EmfRecord& r);
    void Shape(const emf::EmfRecord& r);
    void LineTo(const emf::EmfRecord& r);
    void PathRecord(std::uint32_t type);
    void SetPixel(const emf::EmfRecord& r);
    void CreateObject(const emf::EmfRecord& r);
    void CreateFont(const emf::EmfRecord& r);
    void FillRectangle(const TPdfRect& rect);
    void DrawBitmap(const emf::EmfRecord& r);
    void GradientFill(const emf::EmfRecord& r);
    void FinishOpenFigure();
    void PaintingNewPath(); // "n" that ends a path without starting a bracket

    // state
    void SaveDC();
    void RestoreDC();
    void ScaleMatrix(const TPdfTransform* xform, std::uint32_t iMode);
    void SelectObjectFromIndex(std::uint32_t index);
    void FlushLineBeforePenChange();
    void NeedPen();
    void NeedBrushAndPen();
    void FlushPenBrush();
    void ApplyFillColor(std::uint32_t c);
    void ApplyStrokeColor(std::uint32_t c);
    void ResetCaches();
    TPdfBox ToBox(const TPdfRect& r) const;
    TPdfBox RecordBox(const emf::RectL& r) const;
    void InitMetaRgn(const emf::RectL& bounds);
    void SetMetaRgn();
    void IntersectClipRect(const emf::RectL& r);
    void ExtSelectClipRgn(const emf::EmfRecord& r);
    const TPdfRegion& GetClipRegion() const;
    TPdfBox GetClipRect() const { return GetClipRegion().Bounds(); }
    // The clip region as page rectangles; one empty rectangle when nothing is visible.
    std::vector<TPdfRect> ClipRects() const;
    // Paths are clipped by the device context's clip through a q ... Q of their
    // own, opened before the first painting record under a clip and closed when
    // the clip changes; Q takes back colours, pen and text state written inside.
    void SyncPathClip();
    void ClosePathClip();

    // comments and text
    void HandleComment(const QByteArray& data);
    struct TTextRun;
    void TextOut(const emf::EmfRecord& r);
    double MeasuredWidth(const TTextRun& run, TPdfFont* font);
    void FitText(TTextRun& run);
    void ApplyFit(const TTextRun& run);
    void AnchorText(TTextRun& run);
    void ClipText(TTextRun& run);
    void PlaceText(TTextRun& run);
    void ShowRun(TTextRun& run);
    void FinishText(const TTextRun& run);
    void Decoration(double S, double u, double H, double V, double T, double rx, double ry, double c,
                    double s, bool angled);

    TPdfCanvas& Canvas;
    TPdfRenderOptions fOptions;
    std::int32_t fStrokeColor = -1, fFillColor = -1;
    int fPenStyle = -1;
    float fPenWidth = -1;
    bool fInLined = false;
    TPdfTransform fInitTransformMatrix;
    TPdfRegion fInitMetaRgn;
    std::vector<TPdfEnumObject> obj;
    int nDC = 0;
    int fExtraSaves = 0;
    TPdfEnumDC DC[MaxStates];
    TPdfPoint32 fPrinterPxPerInch{300, 300};
    double fMetricPxPerInchX = 300, fMetricPxPerInchY = 300; // metafile pixels per inch
    bool fPathPending = false;   // a path bracket's path waits for its painting record
    bool fPathClipOpen = false;  // the path clip's q is open
    TPdfRegion fPathClip;        // the region it clips to
    TPdfPage::TTextState fPathClipText; // the page's text state at its q
    double fMiterLimit = 0, fPathClipMiter = 0; // last miter limit written; 0: none
};

} // namespace qpdf

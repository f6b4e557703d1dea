#pragma once
// TGDIPages: the report page engine. A paged document is composed in memory
// through a cursor-based API (text lines, titles, rules, boxes, pictures,
// columns, groups, bookmarks, outlines, links, rich text); each page is recorded
// as an enhanced metafile at the composition resolution and kept LZ-packed once
// finished. The finished pages are exported as a PDF file here; preview and
// printing read them through PageCount, Page and GetMetaFileForPage.
//
// The public API speaks whole millimetres; inside, everything is in pixels of
// the resolution the pages are composed at (the screen's 96 ppi without a
// printer).

#include "pdf/PdfDocument.h"
#include "pdf/PdfEncryption.h"
#include "pdf/PdfRenderEmf.h"
#include "utility/FormatUTF8.h" // TVarRec

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QTextDocument;

namespace emf {
class EmfPaintDevice;
class EmfReader;
} // namespace emf

namespace qpdf {

// The one screen resolution of pages, recordings and exports.
constexpr int kReportScreenPpi = 96;

enum class TLineSpacing { lsSingle, lsOneAndHalf, lsDouble };
enum class TTextAlign { taLeft = 0, taRight = 1, taCenter = 2, taJustified = 3 };
enum class TBiDiMode { bdLeftToRight, bdRightToLeft };
enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TGdiPagePaperSize { psA4, psA5, psA3, psLetter, psLegal };
enum class TColAlign { caLeft, caRight, caCenter, caCurrency };

// Left, top, right and bottom, each its own value (margins are measured from
// their own sheet edge).
struct TPxRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPxRect&) const = default;
};

// Text-format flags of saved states, header and footer items and the line writer.
namespace TextFormat {
inline constexpr int SizeMask = 0xFF;
inline constexpr int AlignShift = 8;
inline constexpr int AlignMask = 0x300;
inline constexpr int Bold = 0x400;
inline constexpr int Underline = 0x800;
inline constexpr int Italic = 0x1000;
inline constexpr int DoubleLine = 0x4000;
inline constexpr int SingleLine = 0x8000;
inline constexpr int PositionShift = 16;
} // namespace TextFormat

struct TGDIPageContent {
    std::string MetaFileCompressed; // the page's metafile, LZ-packed
    QString Text;                   // plain text of the page, lines ended by CR LF
    QPoint SizePx;                  // sheet width and height
    TPxRect MarginPx;
    QPoint OffsetPx;  // unprintable left and top offsets
    QPoint PxPerInch; // the resolution the page was composed at
};

struct TSavedState {
    QString FontName;
    QRgb FontColor = 0xFF000000;
    int Flags = 0;
    int LeftMargin = 0, RightMargin = 0; // px
    TBiDiMode BiDiMode = TBiDiMode::bdLeftToRight;
};

struct THeaderFooter {
    QString Text;
    TSavedState State;
};

// A page position: bookmarks use Rect.Top, outline entries Rect.Top and the
// level in Rect.Bottom, links the whole rectangle (px on the sheet).
struct TGDIPagereference {
    int Page = 0; // 1-based
    TPxRect Rect;
};

struct TNamedReference {
    QString Name; // bookmark name, outline title or link target
    TGDIPagereference Ref;
};

struct TColRec {
    int ColLeft = 0, ColRight = 0; // px from the sheet's left edge
    TColAlign ColAlign = TColAlign::caLeft;
    bool ColBold = false;
};

// What a printer tells the engine; without one the sheet is A4 at the screen resolution.
struct TPrinterMetrics {
    QString Name;
    QPoint PxPerInch;
    QPoint PhysicalSize;   // the whole sheet, px
    QPoint PhysicalOffset; // unprintable left and top, px
};
using TPrinterMetricsSource = std::function<std::optional<TPrinterMetrics>(TPrinterOrientation)>;

// Outside services of the export: the save dialog (empty answer: cancelled), the
// error box and the viewer. Without them: no dialog, errors logged, nothing opened.
struct TReportExportServices {
    std::function<QString(const QString& title, const QString& initialName)> ChoosePdfFile;
    std::function<void(const QString& message)> ShowError;
    std::function<bool(const QString& path)> OpenFile;
};
// Replaces the process-wide services; returns the previous ones.
TReportExportServices SetReportExportServices(TReportExportServices services);

// No background colour of a row.
inline constexpr std::uint32_t NoColumnBackground = 0x1FFFFFFF;
// A left position that centres a picture.
inline constexpr int CenteredPicture = 0x7FFFFFFF;

class TGDIPages {
public:
    TGDIPages();
    virtual ~TGDIPages();
    TGDIPages(const TGDIPages&) = delete;
    TGDIPages& operator=(const TGDIPages&) = delete;

    // ---- document
    void BeginDoc();
    void EndDoc();
    virtual void Clear();
    virtual void SaveLayout();
    virtual void RestoreSavedLayout();
    void NewPage(bool ForceEndGroup = false);
    void NewPageIfAnyContent();
    virtual void StartNextPage();
    virtual void EnsureHeader();
    int PageCount() const { return int(fPages.size()); }
    const TGDIPageContent& Page(int index) const { return fPages.at(std::size_t(index)); }
    // The unpacked metafile of a page (0-based); empty for an index out of range
    // or a page that cannot be unpacked.
    QByteArray GetMetaFileForPage(int index) const;

    // ---- metrics
    void SetPrinterMetricsSource(TPrinterMetricsSource source) { fPrinterSource = std::move(source); }
    void UpdateMetricsFromPrinter();
    bool HasPrinterInstalled() const { return fHasPrinterInstalled; }
    const QString& CurrentPrinter() const { return fCurrentPrinter; }
    QPoint PrinterPxPerInch() const { return fPrinterPxPerInch; }
    QPoint PhysicalSizePx() const { return fPhysicalSizePx; }
    QPoint PhysicalOffsetPx() const { return fPhysicalOffsetPx; }
    int DefaultLineWidth() const { return fDefaultLineWidth; }
    bool ForceScreenResolution = false;
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation value);
    void NewPageLayout(int sizeWidthMM, int sizeHeightMM, int nonPrintableWidthMM = -1,
                       int nonPrintableHeightMM = -1);
    void NewPageLayout(TGdiPagePaperSize paperSize,
                       TPrinterOrientation orientation = TPrinterOrientation::poPortrait,
                       int nonPrintableWidthMM = -1, int nonPrintableHeightMM = -1);
    // The resolution of the pages composed from the next page on (x, y ppi).
    void SetCustomPxPerInch(QPoint ppi) { fCustomPxPerInch = ppi; }

    // ---- units
    int MmToPrinterPxX(int mm) const;
    int MmToPrinterPxY(int mm) const;
    int PrinterPxToMmX(int px) const;
    int PrinterPxToMmY(int px) const;
    TPxRect MmToPrinter(const TPxRect& r) const;
    TPxRect PrinterToMM(const TPxRect& r) const;

    // ---- layout
    void SetMarginsMm(const TPxRect& mm);
    TPxRect GetMarginsMm() const;
    int GetLeftMarginMm() const { return PrinterPxToMmX(fPageMarginsPx.Left); }
    void SetLeftMarginMm(int mm);
    int RightTextLimitMm() const;
    QPoint SheetSizeMm() const;
    void SetAlignment(TTextAlign value) { fAlign = value; }
    TTextAlign Alignment() const { return fAlign; }
    TLineSpacing LineSpacing = TLineSpacing::lsSingle;
    int HangIndent = 0; // mm
    TBiDiMode BiDiMode = TBiDiMode::bdLeftToRight;
    int CurrentYPosMm() const { return PrinterPxToMmY(fCurrentYPos); }
    void SetCurrentYPosMm(int mm);
    int CurrentYPosPx() const { return fCurrentYPos; }
    bool HasSpaceForLines(int Count);
    bool HasSpaceFor(int mm);
    int LineHeightMm();
    // The line height in px (single in headers and footers).
    int GetLineHeight();

    // ---- font
    const QFont& Font() const { return fFont; }
    void SetFont(const QFont& font);
    void SetFontSize(int points);
    void SetFontName(const QString& name);
    void SetFontStyle(bool bold, bool italic, bool underline);
    QColor FontColor() const { return fFontColor; }
    void SetFontColor(const QColor& color);

    // ---- headers and footers
    void AddLineToHeader(bool doubleline);
    void AddTextToHeader(const QString& s);
    void AddTextToHeaderAt(const QString& s, int XPos);
    void AddLineToFooter(bool doubleline);
    void AddTextToFooter(const QString& s);
    void AddTextToFooterAt(const QString& s, int XPos);
    // PageText holds the page number and the page count as "%d" and "%d".
    void AddPagesToFooterAt(const QString& PageText, int XPos, int YPosMultiplier = 1);
    void ClearHeaders();
    void ClearFooters();

    // ---- rich text: laid out over the pages from the current position on; the
    // first character of each following page is appended to EndOfPagePositions.
    void AppendRichEdit(const QTextDocument& document, std::vector<int>* EndOfPagePositions = nullptr);

    // ---- text and drawing
    void DrawText(const QString& s, bool withNewLine = true);
    void DrawTextU(std::string_view utf8, bool withNewLine = true);
    // The text the run-time library's Format makes of the format and the arguments
    // (qul::Format); a directive that does not fit its argument throws EConvertError.
    void DrawTextFmt(const QString& format, qul::TVarRecs args, bool withNewLine = true);
    void DrawTextFmt(const QString& format, std::initializer_list<qul::TVarRec> args, bool withNewLine = true)
    {
        DrawTextFmt(format, qul::TVarRecs(args.begin(), args.size()), withNewLine);
    }
    void DrawTitle(const QString& s, bool DrawBottomLine = false, int OutlineLevel = 0,
                   const QString& aBookmark = {}, const QString& aLink = {}, bool aLinkNoBorder = false);
    void DrawTextAt(const QString& s, int XPos, const QString& aLink = {}, bool CheckPageNumber = false,
                    bool aLinkNoBorder = false);
    void DrawAngledTextAt(const QString& s, int XPos, int Angle);
    void NewLine();
    void NewHalfLine();
    void NewLines(int count);
    void DrawLine(bool doubleline = false);
    void DrawDashedLine();
    void DrawBox(int left, int top, int right, int bottom);
    void DrawBoxFilled(int left, int top, int right, int bottom, const QColor& Color);
    void DrawArrow(QPoint Point1, QPoint Point2, int HeadSize, bool SolidHead);
    void DrawBMP(const TPxRect& recMm, const QImage& bmp);
    void DrawBMP(const QImage& bmp, int bLeft, int bWidth, const QString& Legend = {});
    void DrawMeta(const TPxRect& recMm, const QByteArray& meta);
    // A picture recorded at `sizePx` (the caller's metafile), placed like DrawBMP.
    void DrawGraphic(const QByteArray& meta, QPoint sizePx, int bLeft, int bWidth,
                     const QString& Legend = {});
    // A metafile of Width × Height mm to draw on; finish it and pass it to DrawMeta.
    std::unique_ptr<emf::EmfPaintDevice> CreatePictureMetaFile(int WidthMm, int HeightMm);
    int TextWidth(const QString& Text); // mm
    void SetTabStops(const std::vector<int>& tabs);
    int TitleFlags() const;
    // Splits `text` at `width` px in the current font: the line, and the rest.
    QString SplitTextAtWidth(const QString& text, int width, QString& rest);
    std::function<QString(const QString&)> OnStringToUnicode;

    // ---- columns
    void AddColumn(int left, int right, TColAlign align, bool bold);
    void AddColumns(const std::vector<int>& PercentWidth, TColAlign align = TColAlign::caLeft);
    void AddColumnHeaders(const QStringList& headers, bool WithBottomGrayLine = false, bool BoldFont = false,
                          int RowLineHeight = 1, int flags = 0);
    void AddColumnHeadersFromCSV(const QString& CSV, bool WithBottomGrayLine = false, bool BoldFont = false,
                                 int RowLineHeight = 1);
    void DrawTextAcrossCols(const QStringList& StringArray,
                            std::uint32_t BackgroundColor = NoColumnBackground);
    void DrawTextAcrossCols(const QStringList& StringArray, const QStringList& LinkArray,
                            std::uint32_t BackgroundColor = NoColumnBackground);
    void DrawTextAcrossColsFromCSV(const QString& CSV, std::uint32_t BackgroundColor = NoColumnBackground);
    void DrawLinesInCurrencyCols(bool doublelines);
    void DrawColumnLine(int ColIndex, bool aAtTop, bool aDoDoubleLine);
    void ColumnHeadersNeeded() { fColumnHeaderPrinted = false; }
    int GetColumnCount() const { return int(fColumns.size()); }
    TColRec GetColumnInfo(int index) const; // edges in mm
    void SetColumnAlign(int index, TColAlign align);
    void SetColumnBold(int index);
    void ClearColumns();
    void ClearColumnHeaders();
    bool NegsToParenthesesInCurrCols = false;
    bool WordWrapLeftCols = false;
    bool ForceCopyTextAsWholeContent = false;

    // ---- groups, bookmarks, outlines, links
    void BeginGroup();
    void EndGroup();
    int CurrentGroupPosStart() const; // mm
    bool GroupsMustBeOnSamePage = true;
    virtual bool AddBookMark(const QString& aBookmarkName, int aYPosition = 0);
    virtual void AddOutline(const QString& aTitle, int aLevel, int aYPosition = 0, int aPageNumber = 0);
    virtual void AddLink(const QString& aBookmarkName, const TPxRect& aRectMm, int aPageNumber = 0,
                         bool aNoBorder = false);
    const std::vector<TNamedReference>& Bookmarks() const { return fBookmarks; }
    const std::vector<TNamedReference>& Outline() const { return fOutline; }
    const std::vector<TNamedReference>& Links() const { return fLinks; }
    bool UseOutlines = true;

    // ---- PDF export
    bool ExportPDF(const QString& aPdfFileName, bool ShowErrorOnScreen, bool LaunchAfter);
    bool ExportPDFStream(TPdfOutStream& aDest);
    QString Caption;
    QString fExportPDFApplication;
    QString fExportPDFAuthor, fExportPDFSubject, fExportPDFKeywords;
    bool fExportPDFEmbeddedTTF = true;
    bool fExportPDFA1 = false;
    QImage fExportPDFBackground;         // drawn under every page
    bool fExportPDFUseUniscribe = false; // shaped text widths
    bool fExportPDFUseFontFallBack = true;
    QString fExportPDFFontFallBackName;
    TPdfEncryptionLevel fExportPDFEncryptionLevel = TPdfEncryptionLevel::elNone;
    QString fExportPDFEncryptionUserPassword;
    QString fExportPDFEncryptionOwnerPassword; // empty: a random one per document
    TPdfEncryptionPermissions fExportPDFEncryptionPermissions;
    bool fExportPDFGeneratePDF15File = false;
    int fForceJPEGCompression = 0;
    TPdfDocumentServices ExportServices; // clock, random source, fonts (tests fix them)
    // What went wrong in the last export (for a file: why it was not written,
    // without its name); empty after success.
    const QString& ExportError() const { return fExportError; }

    // ---- events
    std::function<void(int)> OnNewPage;
    std::function<void()> OnStartPageHeader, OnEndPageHeader, OnStartPageFooter, OnEndPageFooter;
    std::function<void()> OnStartColumnHeader, OnEndColumnHeader, OnDocumentProduced;
    // Called after OnDocumentProduced at every EndDoc for as long as its owner
    // keeps it (the views that show the pages).
    void AddDocumentProducedHook(std::weak_ptr<const std::function<void()>> hook);

protected:
    // Renders one page's metafile onto the PDF canvas (a seam for tests).
    virtual void RenderPage(TPdfCanvas& canvas, const emf::EmfReader& metafile,
                            const TPdfRenderOptions& options);
    TGDIPageContent& MutablePage(int index) { return fPages.at(std::size_t(index)); }

private:
    struct TColumnHeaderRow {
        QStringList Headers;
        int Flags = 0;
    };
    struct TGroup;

    // engine
    QPainter* Canvas() const;
    // The canvas being written on; an error when no document is open.
    QPainter& PageCanvas() const;
    void RequireOpenDocument() const;
    void OpenPageCanvas();
    void ClosePageCanvas();
    void FinishPage(TGDIPageContent& page, const QByteArray& metafile);
    static void PackPage(TGDIPageContent& page, const QByteArray& metafile);
    void ApplyCanvasFont();
    void DrawHeaderOrFooterItems(const std::vector<THeaderFooter>& items);
    void DrawFooter();
    void DrawPageNumbers();
    TSavedState GetSavedState() const;
    void SetSavedState(const TSavedState& state);
    void CheckLine();
    int AvailableBottom() const;
    void AddHeaderFooter(std::vector<THeaderFooter>& list, bool isFooter, const QString& text, int flags,
                         bool addHeight);
    void AppendText(const QString& line);

    // text
    void GetTextLimitsPx(int& left, int& right) const;
    void WriteLine(QString text, int flags, bool linkNoBorder, bool withNewLine, const QString& link,
                   const QString& bookmark);
    void WriteLeftJustified(const QString& text, bool withNewLine);
    void WriteAligned(QString text);
    void DrawTextLine(QString line, QString& rest, int right, int left);
    void DrawTextAtPx(const QString& s, int x, const QString& link, bool checkPageNumber, bool linkNoBorder);
    void DrawRule(int y, int x1, int x2, bool doubleline);
    int RulePenWidth() const;
    QString Unicode(const QString& s) const;
    int TextWidthPx(const QString& s) const;
    QString ReplacePageNumber(const QString& s) const;
    void ApplyFlags(int flags);
    void DrawPicture(int heightMm, int bLeft, int bWidth, const QString& Legend,
                     const std::function<void(const TPxRect&)>& draw);

    // columns and groups
    void PrintColumnHeaders();
    struct TRowFrame;
    void DrawRow(const QStringList& cells, const QStringList& links, std::uint32_t background);
    void DrawCell(const TColRec& col, const QString& cell, const QString& link, const TRowFrame& row);
    QStringList WrapCell(const QString& text, int width) const;
    QStringList SplitCsv(const QString& csv) const;
    void SpliceGroupIntoPage(int y);
    void CloseGroupOnNewPage();
    void MoveGroupReferences(const TGroup& group, int dy);
    // A bookmark or outline entry at y px as given (0: the top of an open group).
    bool RecordBookmark(const QString& aBookmarkName, int aYPosition);
    void RecordOutline(const QString& aTitle, int aLevel, int aYPosition, int aPageNumber);

    // export
    bool WritePdf(TPdfOutStream& aDest);

    // pages
    std::vector<TGDIPageContent> fPages;
    std::unique_ptr<emf::EmfPaintDevice> fCurrentMetaFile;
    std::unique_ptr<QPainter> fCanvas;
    QString fCanvasText;
    int fVirtualPageNum = 0;

    // metrics
    TPrinterMetricsSource fPrinterSource;
    QPoint fPrinterPxPerInch{96, 96};
    QPoint fPhysicalSizePx;
    QPoint fPhysicalOffsetPx;
    int fDefaultLineWidth = 1;
    QString fCurrentPrinter;
    bool fHasPrinterInstalled = false;
    TPrinterOrientation fOrientation = TPrinterOrientation::poPortrait;
    QPoint fCustomPxPerInch{-1, -1};
    QPoint fCustomPageSize{-1, -1};
    QPoint fCustomNonPrintableOffset{-1, -1};
    TPxRect fCustomPageMargins{-1, -1, 0, 0};

    // layout
    TPxRect fPageMarginsPx;
    int fCurrentYPos = 0;
    int fCurrentTextTop = 0, fCurrentTextPage = 0;
    int fHeaderHeight = 0, fFooterHeight = 0, fFooterGap = 0;
    bool fHeaderDone = false;
    bool fInHeaderOrFooter = false;
    int fLineHeight = 0;
    TTextAlign fAlign = TTextAlign::taLeft;
    int fForcedLeftOffset = -1;
    int fTab[20] = {};
    int fTabCount = 0;
    QFont fFont;
    QColor fFontColor = Qt::black;

    // headers and footers
    std::vector<THeaderFooter> fHeaderLines, fFooterLines;
    QString fPagesToFooterText;
    QPoint fPagesToFooterAt;
    TSavedState fPagesToFooterState;
    std::vector<TSavedState> fSaved;

    // columns
    std::vector<TColRec> fColumns;
    std::vector<TColumnHeaderRow> fColumnHeaderList;
    bool fColumnHeaderPrinted = false;
    bool fColumnHeaderPrintedAtLeastOnce = false;
    bool fDrawTextAcrossColsDrawingHeader = false;
    bool fColumnsWithBottomGrayLine = false;
    int fColumnsRowLineHeight = 1;

    // groups and references
    std::unique_ptr<TGroup> fGroup;
    std::vector<TNamedReference> fBookmarks, fOutline, fLinks;

    // export
    QString fExportError;

    std::vector<std::weak_ptr<const std::function<void()>>> fDocumentProducedHooks;
};

} // namespace qpdf

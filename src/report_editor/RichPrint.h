#pragma once
// TRichPrinter: prints a rich text page by page with a header row, a footer
// row, an optional logo and frame lines, or records the same pages for the
// print preview. Lengths are in millimetres or inches; drawing is in printer
// pixels relative to the printable area.
//
// Every instance draws on the one process-wide printer (SystemPrinter()), so
// the header/footer font, the orientation and the job title are shared.
// Without a printer the geometry falls back to A4 (letter in inches) at 600 dpi.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

class QLabel;
class QPainter;
class QPrinter;
class QTextDocument;
class TPrintToFile;
class TRichPreviewForm;
class TRichTextPaginator;
namespace emf {
class EmfPaintDevice;
}

class ELinePrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide printer; nullptr stands for "no printer installed".
QPrinter* SystemPrinter();
// Replaces the process-wide printer (not owned; nullptr: none). Tests print to
// a PDF-file printer this way.
void SetSystemPrinter(QPrinter* printer);

enum TMeasureUnit { muMillimeters, muInches };
enum TPageBorderStyle { pbTop = 1, pbBottom = 2, pbLeft = 4, pbRight = 8 };
using TPageBorders = int;

// One column of a table format: "<" left, ">" right, "^" centred, then a width.
struct TTableColumn {
    QChar Align = QLatin1Char('<');
    double Width = 0.0;
};
// The columns of a "|"-separated format; a missing or unreadable width gives `defaultWidth`.
QVector<TTableColumn> ParseTableFormat(const QString& format, double defaultWidth);
// The format with each column's width multiplied by `factor`, written ">%8.3f":
// right-aligned, whatever its alignment was (an empty column or a bare sign stays
// as it is).
QString ConvertTableFormat(const QString& format, double factor);
// The longest prefix of `text` not wider than `width` (the whole text when it fits).
QString FitText(const QString& text, double width, const std::function<double(const QString&)>& measure);
// The whole text in lines not wider than `width`, broken after blanks (a word
// wider than `width` is broken inside); one line when it fits.
QStringList WrapText(const QString& text, double width, const std::function<double(const QString&)>& measure);

// The small stay-on-top window that tells what the printer does.
class TRichPrntProgDlg;

class TRichPrinter : public QObject {
    Q_OBJECT
public:
    explicit TRichPrinter(QObject* owner = nullptr);
    ~TRichPrinter() override;

    TMeasureUnit MeasureUnit() const { return fMeasureUnit; }
    void SetMeasureUnit(TMeasureUnit unit);
    double MarginTop() const { return fMarginTop; }
    double MarginBottom() const { return fMarginBottom; }
    double MarginLeft() const { return fMarginLeft; }
    double MarginRight() const { return fMarginRight; }
    void SetMarginTop(double v);
    void SetMarginBottom(double v);
    void SetMarginLeft(double v);
    void SetMarginRight(double v);
    double LogoTop = 0.0, LogoLeft = 0.0, LogoWidth = 25.0, LogoHeight = 20.0;
    QImage BitmapLogo;
    QString Header = QStringLiteral("{$TITLE}");
    QString HeaderFormat = QStringLiteral(">100");
    QString Footer = QStringLiteral("Page {$PAGE}");
    QString FooterFormat = QStringLiteral(">100");
    QFont Font_HeaderFooter() const;
    void SetFont_HeaderFooter(const QFont& font);
    // The font's colour; white prints black.
    QColor FontColor_HeaderFooter() const;
    void SetFontColor_HeaderFooter(const QColor& color);
    QString Title() const;
    void SetTitle(const QString& title);
    bool Portrait() const;
    void SetPortrait(bool portrait);
    TPageBorders PageBorders = 0;
    double BorderOffset = 2.0;
    bool ShowProgress = true;
    bool SaveMargins = false;
    bool CompressPreview = true;
    std::function<void()> OnBeginDoc, OnEndDoc, OnNewPage;

    // Geometry in MeasureUnit.
    double GutterTop() const;
    double GutterBottom() const;
    double GutterLeft() const;
    double GutterRight() const;
    double PhysicalPageWidth() const;
    double PhysicalPageHeight() const;
    double AvailablePageWidth() const;
    double AvailablePageHeight() const;
    int PageNumber() const { return fPageNumber; }
    int LineNumber() const { return fLineNumber; }
    double DefaultColWidth() const { return fDefaultColWidth; }

    // Resolution in use and the bands and text area in printer pixels.
    int LogPixelsX() const;
    int LogPixelsY() const;
    int UnitsToPixelsX(double v) const;
    int UnitsToPixelsY(double v) const;
    double PixelsToUnitsX(int p) const;
    double PixelsToUnitsY(int p) const;
    int LeftBand() const;
    int RightBand() const;
    int TopBand() const;
    int BottomBand() const;
    int TextAreaWidth() const;
    int TextAreaHeight() const;
    int LineSpace() const { return fLineSpace; }
    // The logo's rectangle below the header row; empty when no logo is printed.
    QRect LogoRect() const;
    // Top of the page's text: the text area's, or below a logo or a header that
    // reaches into it.
    int TextTop() const;
    // The current page as laid out, in printer pixels relative to the printable
    // area: the header's and the footer's rows (empty when not printed) and the
    // text between them (inside the frame lines).
    QRect HeaderRect() const { return fHeaderRect; }
    QRect FooterRect() const { return fFooterRect; }
    QRect BodyRect() const { return fBodyRect; }

    // Prints the whole text, the first page numbered `StartPage`; in preview
    // mode records the pages instead. Throws ELinePrinter.
    void PrintRichEdit(const QTextDocument& PRichEditorTrans, int StartPage);
    // Opens the print preview and records every page into it. A failure is
    // shown and closes the preview; returns the preview (nullptr then).
    TRichPreviewForm* PrintRichEditPreview(const QTextDocument& PRichEditorTrans);
    void BeginDoc();
    int NewPage();
    void EndDoc();
    // A header or footer row: every cell whole, in its column when it fits;
    // else a row of one column widens within the text area or, wider than
    // that, wraps to its width; a cell beside others wraps in its column.
    // Columns wider together than the text area shrink in proportion to it.
    void WriteTableLine(const QString& line);
    // The lines the row takes (at least 1).
    int TableLineCount(const QString& line) const;
    QString ExpandMacros(QString text) const;
    void Refresh();
    void ReadIniFile();
    void WriteIniFile();
    bool Printing() const;

    // The pages of the last print (or preview), as the page loop counted them.
    int PagesPrinted() const { return fPagesPrinted; }

private:
    void UpdateLineSpace();
    // A cell of a row: its lines, where they start and how wide they are.
    struct TCellPlace {
        QStringList Lines;
        int Left = 0, Width = 0;
        QChar Align;
    };
    QVector<TCellPlace> PlaceTableLine(const QString& line) const;
    void PrintHeaderFooter();
    void DrawFrameLines();
    void DrawLogo();
    void MakePreviewMap();
    void StorePreviewPage(bool moreToFollow);
    void ShowStatus(const QString& text);
    void WriteCompressSetting();
    void CheckNotPrinting(const char* what) const;
    void EndPrintFile(); // the job's printer back to the one it copied
    double ClampMargin(double v, double gutter, double oppositeGutter, double physical, bool upperInclusive) const;

    TMeasureUnit fMeasureUnit = muMillimeters;
    double fMarginTop = 30.0, fMarginBottom = 25.0, fMarginLeft = 25.0, fMarginRight = 15.0;
    double fDefaultColWidth = 0.0;
    bool fStillCreating = true;
    QPainter* fCanvas = nullptr;
    std::unique_ptr<QPainter> fPrinterPainter;
    std::unique_ptr<TPrintToFile> fPrintFile; // a print to a file while the job runs
    std::unique_ptr<emf::EmfPaintDevice> fPreviewDevice;
    std::unique_ptr<QPainter> fPreviewPainter;
    QPointer<TRichPrntProgDlg> fPrntProgDlg;
    QPointer<TRichPreviewForm> fPreview;
    int StartPagePaper = 1;
    int fLineNumber = 0;
    int fMaxHeightChar = 10;
    int fLineSpace = 10;
    QString TableFormat;
    bool RichPrintPreview = false;
    int fCurrentX = 0, fCurrentY = 0;
    int fPageNumber = 0;
    int fPagesPrinted = 0;
    QRect fHeaderRect, fFooterRect, fBodyRect;
};

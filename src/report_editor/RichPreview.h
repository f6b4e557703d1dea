#pragma once
// The print preview: shows the pages the rich-text printer records, one page,
// two facing pages in two windows, or four pages per window (compact), with
// zoom, rulers, navigation and printing of chosen pages.
//
// Each page is a page file (a metafile, zlib-compressed by choice) in a private
// temporary folder of this preview; only page indexes below the page count are
// read, and closing deletes exactly the files this preview wrote.

#include "platform/TerminationCleanup.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolButton;
class TArrowButton;
class TPreview2;

struct TRichPreviewSetup {
    int PaperWidthPixels = 0, PaperHeightPixels = 0; // physical page in printer pixels
    double PaperWidthUnits = 0, PaperHeightUnits = 0;
    bool Inches = false;
    int GutterLeftPixels = 0, GutterTopPixels = 0; // printable area's corner on the page
};

// Window sizing at creation from the screen and the page aspect (height / width).
struct TPreviewSizing {
    int Width = 0, Height = 0, ClientWidth = 0, ClientHeight = 0;
    QRect Image;            // Image1 and its scroll box
    bool ZoomControls = true; // zoom display and step shown
};
TPreviewSizing PreviewWindowSizing(QSize screen, double aspect, double heightFraction = 0.85,
                                   bool secondWindow = false);

// The zoom factor stays within 1 and this.
inline constexpr double MaxZoomFactor = 4.0;
// The three rows of the button panel below the page image.
inline constexpr int PanelRowsHeight = 76;

class TRichPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TRichPreviewForm(const TRichPreviewSetup& setup, QWidget* parent = nullptr);
    ~TRichPreviewForm() override;

    // Stores a finished page as the next page file. Throws std::runtime_error
    // when the file cannot be written.
    void FillImagelist(const QByteArray& metafile);
    // All pages are in: the facing window (when two fit), the first page(s).
    void FinishLoading();
    // Shows the error of a failed preview and closes.
    void Fail(const QString& message);

    int PageCount() const { return MetafileCount + 1; }
    QString Folder() const;
    QString PageFileName(int k) const;
    // The metafile of page k; nothing for an index outside the pages or an unreadable file.
    std::optional<QByteArray> LoadPage(int k) const;
    // Page k played onto an image of the given size.
    QImage RenderPage(int k, QSize size) const;

    // Navigation (the arrow buttons, keys and the page field).
    void NextPages();
    void PreviousPages();
    void FirstPages();
    void LastPages();
    void TypePage(const QString& text);
    void SetCompact(bool compact);
    void ZoomLarger();
    void ZoomSmaller();
    void ZoomReset();
    void SetZoomStepText(const QString& text);
    // Prints pages (or compact sheets) first..last, counted from 1, on `printer`.
    // False with a message when there is no printer or printing failed.
    bool PrintRange(QPrinter* printer, int first, int last);
    // SpeedButton1: the print dialog, then PrintRange.
    void SpeedButton1Click();

    // Page indexes shown in the main and the facing window.
    QVector<int> ShownMain() const { return fShownMain; }
    QVector<int> ShownFacing() const { return fShownFacing; }

    bool Compact = false;
    bool LoadingMetafiles = true;
    bool CompressPreview = true;
    bool RichPreview2Exist = false;
    double Zoomfactor = 1.0;
    double ZoomStep = 0.25;
    int ImageIndex = 0;
    int MetafileCount = -1;
    TRichPreviewSetup Setup;
    TPreviewSizing Sizing;

    // Null until CreateControls: the event filter may run while the controls are made.
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    TArrowButton *ArrowButton1 = nullptr /* previous */, *ArrowButton2 = nullptr /* next */;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
    QLineEdit* Edit1 = nullptr;     // page number
    QLineEdit* MaskEdit1 = nullptr; // zoom step
    QToolButton *SpeedButton1 = nullptr /* print */, *SpeedButton2 = nullptr /* larger */,
                *SpeedButton3 = nullptr /* smaller */;
    QCheckBox* CheckBox1 = nullptr; // compact
    QToolButton* BitBtn1 = nullptr; // close
    QWidget* Panel = nullptr;
    QPointer<TPreview2> Preview2;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class TPreview2;
    void CreateControls();
    void ApplyTexts();
    void PlaceControls();
    void FitPanel();
    int PlacePanel();
    int Step() const;
    void Redraw();
    void DrawPages(QLabel* image, QScrollArea* box, const QVector<int>& pages, bool quadrants);
    void UpdateButtons();
    void DeletePageFiles();
    // Prints pages (or sheets) first..last; why not, or empty.
    QString PrintPages(QPrinter* printer, int first, int last);
    void ZoomChanged();
    void SetupRulers(QWidget* RulerForm, QPainter& p, const QScrollArea* box) const;

    QTemporaryDir fDir;
    TRemovedOnTermination fDirOnTermination;
    QElapsedTimer fLoadingShown;
    double fDrawnZoom = 1.0;
    bool fFilesDeleted = false;
    QVector<int> fShownMain, fShownFacing;
    bool fClosed = false;
    bool fTypingPage = false; // Redraw leaves the page field as the user types it
    bool fLoaded = false; // all pages are in
};

// The facing-page window: the second and further even pages, or the second
// block of four.
class TPreview2 : public QWidget {
    Q_OBJECT
public:
    explicit TPreview2(TRichPreviewForm* preview);
    ~TPreview2() override;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label5 = nullptr;
    void ApplyTexts();
    // Takes the preview's size and stands beside it, at its top.
    void FollowPreview();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    TRichPreviewForm* fPreview;
};

extern QPointer<TRichPreviewForm> RichPreviewForm;

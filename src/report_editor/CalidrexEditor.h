#pragma once
// The results editor: an MDI child around one rich-text control, with its menu,
// tool bar, ruler and pop-up menu. The main window's show-report routine opens
// every report in a new one; the window frees itself when closed.
//
// Files keep the format they were loaded in (rich text, UTF-8 or Windows-1252
// text); a file named by Save As gets the format of its extension. The close
// question closes only after a successful save. While a long command runs (a
// paste of a picture, the figure commands) the other commands are disabled and
// the window refuses to close.

#include "app/gui/ChildWindows.h"
#include "platform/richtext/RichTextFile.h"
#include "report_editor/FigureInsertion.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextEdit>
#include <QRect>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSpinBox;
class QTextDocument;
class QToolButton;
class TEditorRuler;
class TRichPrinter;
class QPrinter;
class TSpinButton;
class TFindDialog;
class TReplaceDialog;

// The rich-text control: pastes pictures as well as text.
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent);
    std::function<void()> OnMouseOrKeyUp;
    std::function<void(QPoint)> OnRightButton;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // The clipboard's text, with the text shown, stays within the height the
    // editor shows; else the user is told and nothing is pasted.
    bool PasteFits(const QMimeData* source);
};

// Settings the printer takes from the registry at every activation, print and
// preview.
struct TEditorPrintLayout {
    QFont HeaderFont;
    QString Title;
    QString Footer;
    bool Portrait = true;
    bool Borders = false;
};

class TEditForm : public QWidget, public ICloseQuery {
    Q_OBJECT
public:
    explicit TEditForm(QWidget* parent = nullptr);
    ~TEditForm() override;

    // The close question: a modified text asks " "name" to save ?" (Yes, No,
    // Cancel). False when the window stays open: Cancel, a save that failed, or
    // a long command still running.
    bool CloseQuery() override;

    // Shows a file: caption "Editor:  " + its name, its text (when it exists)
    // with every paragraph indented 10 pt, caret at the start, not modified.
    // False when the file exists but is not shown (it could not be read, or it
    // is too long for the editor): the user has been told, and the window
    // keeps its text and its file name.
    bool Open(const QString& AFilename);

    // The text attributes formatting commands change: the selection's, or the
    // typing attributes when nothing is selected.
    QTextCharFormat CurrText() const;
    void SelectionChange();
    void UpdateEditCommands();

    // Commands.
    void Nieuwtekstbestand1Click(); // a new, empty text in an editor of its own
    void Inlezentekstbestand1Click();
    bool Schrijventekstbestand1Click();   // Save; true when the file was written
    bool SchrijventekstbestandAls1Click(); // Save As
    void Afdrukkentekstfile1Click();
    void Printpreview1Click();
    void Instellenprinter1Click(); // page set-up: the printer's margins
    void SpeedButton1Click();      // the paper-settings window
    void Kopbovenuitvoeroppapier1Click();   // the header-text window
    void BitmapLogobovenelkepagina1Click(); // the company-logo window
    void Kaderlijnenrondom1Click();
    void Paginasnummeren1Click();
    void Herstel1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    void Tekstschermschoon1Click();
    void SelectAll1Click();
    void Wordwrap1Click();
    void Fonts1Click();
    void FontSizeChange();
    void FontNameChange();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignClick(Qt::Alignment alignment);
    void Zoeken1Click();
    void ZoekVolgende1Click();
    void Vervangen1Click();
    // Find from behind the selection (from the start when nothing is selected).
    bool FindDialog1Find(const QString& text, QTextDocument::FindFlags flags);
    // Replaces the first match from the selection on and selects the next one.
    bool ReplaceDialog1Replace(const QString& text, const QString& replacement, QTextDocument::FindFlags flags);
    // Replaces every match, going on behind each replacement; the count.
    int ReplaceAll(const QString& text, const QString& replacement, QTextDocument::FindFlags flags);

    // Inserts a picture at the caret (paste, figure commands).
    void InsertImage(const QImage& image);

    // Figures at the report headings (each command runs once per window).
    void SpeedButton3Click(); // boundary-condition figures
    void SpeedButton5Click(); // layer-property figures
    void SpeedButton8Click(); // result figures
    void SpeedButton6Click(); // all pictures
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void Edit2Change();
    void ReadFigureScale();
    int SchaalFactorFiguren = 100; // figure size, percent
    bool FiguresRunning() const { return fFigures != nullptr; }

    // Exports; true when the file was written and handed on.
    bool WordEditorClick();
    bool OpenOfficeWriterClick();
    bool SpeedButton17Click(); // HTML
    bool PDFKnopClick();

    // A long command runs: the other commands wait and the window stays open.
    bool Busy() const { return fBusy > 0; }

    QString Filename;
    bool BewerkingGeheleTekst = true; // whole-text mode of the formatting commands
    int ToEndDocument = 0;            // characters right after opening
    bool StoppenAfbeeldingen = false;
    // The job in memory when the window was made (the report's), as its figures draw it.
    TJobData ReportJob;
    double TopLogo = 0, LeftLogo = 0, WidthLogo = 25.0, HeightLogo = 20.0;
    TTextFileFormat FileFormat = TTextFileFormat::Rtf;
    TEditorPrintLayout PrintLayout;
    QString LogoFileName;
    TRichPrinter* RichPrinter1;
    // The print and page set-up dialogs on the printer; true when confirmed.
    // Tests replace them.
    std::function<bool(QPrinter*)> RunPrintDialog, RunPageSetupDialog;

    TRichEdit* RichEdit1;
    QMenuBar* MainMenu1;
    QWidget* SpeedBar;
    TEditorRuler* Ruler;
    QMenu* PopupMenu1;
    QMenu *Bestanden1, *Printer1, *Edit1, *Karakters1;
    QAction *Nieuwtekstbestand1, *Inlezentekstbestand1, *Schrijventekstbestand1, *SchrijventekstbestandAls1,
        *Eindeteksteditor1;
    QAction *Afdrukkentekstfile1, *Instellenprinter1, *Kopbovenuitvoeroppapier1, *BitmapLogobovenelkepagina1,
        *Kaderlijnenrondom1, *Printpreview1, *Paginasnummeren1;
    QAction *Herstel1, *Zoeken1, *ZoekVolgende1, *Vervangen1, *Cut1, *Copy1, *Paste1, *Delete1, *Tekstschermschoon1,
        *SelectAll1;
    QAction *Left1, *Right1, *Center1, *Wordwrap1, *Fonts1, *Vet1, *Schuin1, *Onderstreept1;
    QAction *Cut2, *Copy2, *Paste2, *Allesselecteren1, *Printen1;
    QToolButton *OpenButton, *SaveButton, *PrintButton, *SpeedButton2 /* preview */,
        *SpeedButton1 /* paper settings */, *UndoButton, *CutButton, *CopyButton, *PasteButton, *BoldButton,
        *ItalicButton, *UnderlineButton, *LeftAlign, *CenterAlign, *RightAlign, *BitBtn1 /* close */,
        *BitBtn3 /* help */;
    QComboBox* FontName;
    QLineEdit* FontSize;
    QSpinBox* UpDown1;
    QCheckBox* CheckBox1; // whole-text mode
    QWidget* FigureBar;   // figure size, figure commands and exports
    QLabel* Label1;       // caption of the figure size
    QLineEdit* Edit2;     // figure size
    TSpinButton* SpinButton1;
    QToolButton *SpeedButton3, *SpeedButton5, *SpeedButton8, *SpeedButton6;
    QToolButton *PDFKnop, *WordEditor, *OpenOfficeWriter, *SpeedButton17;
    TFindDialog* FindDialog1 = nullptr;
    TReplaceDialog* ReplaceDialog1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TEditorBusy;
    void CreateMenus();
    void CreateSpeedBar();
    void ConnectMenus();
    void ConnectSpeedBar();
    void SetTexts();
    void PlaceWindow();
    void FormActivate();
    void ApplyHeaderSettings();
    void ReadLogoSettings();
    void CreatePrinter();
    void ApplyPrintLayout(); // the settings onto RichPrinter1, logo included
    void GetFontNames();
    void SaveTo(const QString& name, bool* ok);
    bool WriteFile();
    // Puts a document read by Open in the editor's place.
    void ShowDocument(QTextDocument* doc);
    // The paragraph format Open gives a plain text: the first line OpenedFirstIndent
    // points from the margin.
    static constexpr double OpenedFirstIndent = 10;
    static QTextBlockFormat OpenedParagraphFormat();
    template <class F>
    void WholeText(F apply);
    void SetBusy(bool busy);
    bool CanQuery() const;

    // Figures and exports (FigureInsertion.cpp, EditorExports.cpp).
    friend struct TFigureRun;
    void CreateFigureBar();
    void SetFigureBarTexts();
    void ConnectFigureBar();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void AskStopFigures();
    QString HandOffRtf(int inUseText);
    bool StartWordProcessor(bool writer);

    bool FUpdating = false;
    bool fWatchingFrame = false; // activation comes through the workspace frame
    QRect fPlaced;               // size and place given at creation, until first shown
    int fBusy = 0;
    struct TFigureRun* fFigures = nullptr; // the figure command running
};

// RAII: marks the editor busy while a long command runs.
class TEditorBusy {
public:
    explicit TEditorBusy(TEditForm* form);
    ~TEditorBusy();
    TEditorBusy(const TEditorBusy&) = delete;
    TEditorBusy& operator=(const TEditorBusy&) = delete;

private:
    TEditForm* form_;
};

// Page numbers on printed pages (registry "PaginasNummerenPrint").
extern bool PrintPageNumbers;

// The font size the size field accepts.
inline constexpr int MinEditorFontSize = 1, MaxEditorFontSize = 1638;

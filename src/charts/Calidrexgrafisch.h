#pragma once
// The graph window: one XY graph of the kind in GraphKind (results over place
// or time, heat flux, boundary-load curves, property tables, a 3D node
// history), with its tabs, read-off fields, view buttons, commands and
// decorations. One window at a time, kept in Form2.

#include "charts/GraphCurves.h"
#include "charts/sgr_data.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;
class QTabBar;
class QToolButton;
class TPushBtn;
class TPJRegWdwState;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* Owner = nullptr);
    ~TForm2() override;

    // Set-up for the current GraphKind, then drawing.
    void Afbeelden();
    // Draws the series of the current kind and tab.
    void TekenLijn();

    // Handlers (also called by the results editor with a nil sender).
    void FormPaint();
    void TabControl1Change();
    void RadioGroup1Click();
    void PushBtn1PushBtnChanged(bool State);
    void PushBtn2PushBtnChanged(bool State);
    void MaskEdit1Change();
    void MaskEdit2Change();

    // Commands.
    void SpeedButton3Click(); // copy
    void SpeedButton5Click(); // print
    void Xas1Click();         // axis limits
    void Eigenschappenassen1Click();
    void Allelijneninzwart1Click();
    void SpeedButton1Click();
    void Toonpunten1Click();
    void Toonlijnen1Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void CheckBox1Click();
    void CheckBox3Click();
    void AutoScaleLeftAxes();
    void ShowDisplayOptions();

    // The plot the kind is drawn on (XYPlot2 for kind 2).
    Tsp_XYPlot* VisiblePlot() const;
    // The curves of the plot's active series in pixels (a point alone where only markers show).
    static std::vector<std::vector<QPoint>> CurvesInPixels(Tsp_XYPlot* Plot);
    // Where the plane numbers of kind 1 are written on `Plot`, plane 1 first.
    std::vector<QRect> PlaneNumberBoxes(const Tsp_XYPlot* Plot) const;
    // The results flag was cleared: a result graph shows the stale notice in
    // place of its curves and values.
    void ResultsWentStale();
    // Title the visible plot writes.
    QString Title() const;
    // The size file of the current GraphShowsInput, in the folder of the user's settings.
    static QString SizeFileName();

    // Components (objectName as the names here).
    Tsp_XYPlot* XYPlot = nullptr;
    Tsp_XYPlot* XYPlot2 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    Tsp_XYLine* sp_XYLine1 = nullptr;
    Tsp_XYLine* sp_XYLine2 = nullptr;
    Tsp_XYLine* sp_XYLine3 = nullptr;
    Tsp_XYLine* sp_XYLine4 = nullptr;
    Tsp_XYLine* sp_XYLine5 = nullptr;
    QTabBar* TabControl1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioItems = nullptr;
    QWidget* Panel3 = nullptr;  // place read-off
    QLineEdit* MaskEdit1 = nullptr;
    QLabel* Label10 = nullptr;  // read-off value at the place
    QWidget* Panel4 = nullptr;  // time read-off
    QLineEdit* MaskEdit2 = nullptr;
    QLabel* Label15 = nullptr;  // read-off value at the time
    TPushBtn* PushBtn1 = nullptr; // equivalent temperature load
    QLabel* Label2 = nullptr;
    TPushBtn* PushBtn2 = nullptr; // restrained stresses
    QLabel* Label3 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // draw legend
    QCheckBox* CheckBox3 = nullptr; // metafile clipboard
    QLabel* Label4 = nullptr;  // kind 12 title, first part
    QLabel* Label5 = nullptr;  // kind 12 title, second part
    QLabel* Label16 = nullptr; // display options in force
    QLabel* LabelNoResults = nullptr; // why a result plot is empty
    QLabel* Image5 = nullptr;  // corner picture: the window is sizeable
    QPushButton* BitBtn1 = nullptr; // close
    QPushButton* BitBtn2 = nullptr; // help
    QAction* Allelijneninzwart1 = nullptr;
    QAction* Toonpunten1 = nullptr;
    QAction* Toonlijnen1 = nullptr;
    TPJRegWdwState* PJRegWdwState1 = nullptr; // window-position saver

    // Run-time lines from index 1: one per output time (kind 1) or plane (kind 2).
    std::vector<std::unique_ptr<Tsp_XYLine>> GraphLines;
    QStringList TekstArray; // lines of the information box
    bool SpouwAanwezig = false;
    bool PlaatjeGemaakt = false;
    bool EquivalentLoadView = false;
    // Opened by the results editor to render figures: placed below the screen,
    // its position neither restored nor stored.
    bool FigureMode = false;
    // Shape of the results the result kinds show, taken at set-up.
    TResultShape Shape;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void CreateComponents();
    void CreateMenuAndToolBar(QMenuBar* menu, QWidget* toolBar);
    void ApplyTexts();
    void ReadSizeFile();
    void KeepUsable();
    void SetFigureMode();
    void PJRegWdwState1AfterWindowRestored();
    void FormResize();
    // Places the controls above the plot; returns the plot's top.
    int LayOutTopStrip(int designPlotTop);
    bool FormCloseQuery();
    void SetUpKind1();
    void SetUpKind2();
    void SetUpKind13();
    // The tab captions and line legends in the language of the moment.
    void RetranslateTabsAndLegends();
    void RebuildOutputTabs(bool WithAllTab);
    // The side of kinds 3 and 4: the editor's side at the set-up, else GraphSide.
    int GraphSideShown() const;
    void DrawSeries();
    void DrawInputCurve();
    void DrawKind1();
    // Lowest and highest node temperature of the output times First..Last.
    std::pair<double, double> TemperatureRange(int FirstOutput, int LastOutput) const;
    void DrawKind1Temperature(int t);
    void DrawEquivalentLoad(int t);
    void DrawStressOfOneTime(int t);
    void DrawStressAllTimes();
    void DrawKind2();
    void DrawKind13();
    void TekenLaagOvergangen(double A, double B);
    void AddWalk(Tsp_XYLine* line, const std::vector<float>& values, double sign = 1);
    void AddWalk(Tsp_XYLine* line, const std::vector<double>& values, double sign);
    bool ResultsAvailable() const;
    void ClearResultSeries();
    // Says over the plot that the results do not belong to the current input.
    void ShowNoResultsNotice(bool show);
    void PlaceNoResultsNotice();
    void XYPlotDrawEnd();
    void XYPlot2DrawEnd();
    void DrawLegendBox(Tsp_XYPlot* Plot, int Count, bool TallCells);
    void DrawInfoBox(Tsp_XYPlot* Plot, int Count, const QColor& Colour, const QStringList& Lines);
    void DrawPlaneNumbers(Tsp_XYPlot* Plot);
    static QFont PlaneNumberFont(const Tsp_XYPlot* Plot);
    void DrawTitle(Tsp_XYPlot* Plot, const QString& Text, bool Centred, const QColor& Colour);
    void ShowReadOffPoint(double X, double Y);
    void ReadOffAtPlace(double X);
    void ReadOffAtTime(double T);
    // A read-off field is shown where it reads a temperature off the curve
    // shown: the place on the temperature curve of one output time (the
    // temperature view, the equivalent load), the time on one plane.
    bool PlaceReadOffShown() const;
    bool TimeReadOffShown() const;
    // True while sp_XYLine2 holds the read-off point instead of the planes.
    bool ReadOffPointDrawn() const;
    // The read-off fields as the kind, tab and view ask, with their values again.
    void ShowReadOffFields();
    // The options of the menu's checks on every series: points, lines (the
    // read-off point is drawn whatever they say).
    void ApplyDisplayOptions();
    int SelectedTab() const;

    int fOnScreenTop = 0; // top before a figure-mode placement below the screen
    int fSide = 0;        // the side whose load curve is drawn (kinds 3 and 4)
};

// Display options that outlive the window: every line in black; legend and
// information boxes drawn.
extern bool AllLinesBlack;
extern bool DrawLegend;

// Installs the graph-window hooks and the Graph command of the main window.
void RegisterGraphWindow();

// The three hidden chart dialogs the program creates at start and frees at its end.
void CreateChartDialogs();
void FreeChartDialogs();

// Opens the graph window of the current GraphKind as the openers do: closes an
// open one and creates a new one owned by `Owner` into Form2.
TForm2* OpenForm2(QWidget* Owner);

// Renders a graph of `Kind` (tab `Tab`: output time or plane index from 0, -1
// for the window's default) at Width by Height pixels, without showing a
// window; the current GraphKind and Form2 are left as they were. An empty image
// when results are asked for and none are up to date. `Stresses` shows kind 1
// as restrained stresses; `Scale` enlarges texts and lines with the picture
// (the plot is laid out at the size divided by it).
QImage RenderGraphImage(int Kind, int Width, int Height, int Tab = -1, bool Stresses = false, double Scale = 1);

// Opens kind 1 on the current results; text 723 without them.
void OpenResultGraph();

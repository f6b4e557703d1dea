#pragma once
// The 3D picture window: the model in perspective in grid mode, or the
// temperature field of one output time (a tab per output time) in temperature
// mode (PlotTemperatures3D at creation). The picture comes from Draw3DPicture;
// the view controls write View3D and redraw. Hints name the node under the
// mouse; a double click opens its temperature history (graph kind 12) or, in
// grid mode, the node-category dialog. Two markers find a node by its
// coordinates or its number.
//
// Sources: CalidrexGeometrie3Dim.cpp (life cycle, redraw, timers),
// PlotWindowLayout.cpp (controls and the resize layout), PlotWindowView.cpp
// (view controls), PlotWindowNodes.cpp (picking and markers),
// PlotWindowOutput.cpp (printing and copying).

#include "app/FormInstances.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/WindowTexts.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMdiSubWindow;
class QMenuBar;
class QPrinter;
class QScrollArea;
class QSlider;
class QTabBar;
class QTimer;
class QToolButton;
class QPushButton;
class TEnhRombButtons;
class TAnimation3D;

// Shift of the picture per direction click, in normalised screen units.
inline double PanStepX3D = 0.25;
inline double PanStepY3D = 0.25;
// Largest zoom factor: the image is the scroll box times the factor.
inline constexpr double MaxZoomFactor3D = 4.0;

// The plot-options dialog, opened by the visibility button; installed by the
// dialog's own code. Close closes an open one.
struct TPlotOptionsHooks3D {
    std::function<void()> Open;
    std::function<void()> Close;
};
TPlotOptionsHooks3D& PlotOptionsHooks3D();

class TPlotGeometrie3D : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TPlotGeometrie3D(QWidget* parent = nullptr);
    ~TPlotGeometrie3D() override;

    void FormActivate() override;

    // ---- public fields read by other windows
    unsigned KnoopNr = 0;
    bool Printing = false;
    bool Rasterlijn = false;
    struct TTimeTemperature { double Time = 0, Temperature = 0; };
    std::vector<TTimeTemperature> TemperatuurPerKnoop;
    // The last picture recorded as a metafile (InsertedFigureIsMetafile).
    QByteArray MyMetafile;

    // Redraws the picture (own controls call it only once the window is open).
    void Redraw();
    // The first picture (Timer1).
    void Timer1Timer();
    // Blinking of the visibility button and snapshots of the eye fields (Timer4).
    void Timer4Timer();
    bool Opened() const { return SchermGeopend; }
    bool TemperaturesShown() const { return TemperatureMode; }
    const QImage& Picture() const { return Image; }

    // ---- view controls
    void EditChange(int field);           // fields 1..10 (1-based)
    void RotationEditExit(int field);     // fields 7..9
    void TrackBarChange(int bar);         // TrackBar3..TrackBar11
    void TrackBar12Change(int position);
    void PlaneClick(int button);          // BitBtn4 X-Y, BitBtn5 X-Z, BitBtn6 Y-Z
    void DirectionClick(int direction);   // rbUp, rbLeft, rbDown, rbRight
    void ZoomIn();
    void ZoomOut();
    void Rescale();
    void MouseWheel(bool down);
    void TabChange(int tab);
    void VisibilityClick();
    void HelpClick();

    // ---- picking and markers
    // Hint of the node at (X, Y) of the picture, empty when none is there.
    // The picture's hint for the node last found under the mouse (or the
    // general hint); true when a node was found.
    bool ShowPickHint();
    void PickAt(int X, int Y);
    void PictureDoubleClick();
    void PictureMouseUp();
    bool NodeFound() const { return GevondenKnoop; }
    QString PictureHint() const { return Hint; }
    void BitBtn7Click(); // mark grid coordinate
    void BitBtn9Click(); // mark grid point
    // The node found by the coordinates of Edit11..Edit13 (distances from the first node).
    std::uint32_t NodeAtDistances(double X, double Y, double Z) const;

    // Places the controls for the window's size (at every resize; call it after
    // adding controls to Panel3 or PanelAnimatie).
    void LayOut();
    static constexpr int DesignWidth = 980, DesignHeight = 720;
    // The narrowest picture of the grid whose frame texts (legend, file name)
    // stand whole in their smallest font.
    static constexpr int WholeTextsPictureWidth = 340;
    // The workspace frame at the window's own size, within the workspace.
    void FitFrame();
    // Beside the window that opened it, clear of that window's title bar and buttons.
    void PlaceBesideOpener();
    bool OpenedBy(const QWidget* window) const;
    // Placed beside the opener anew where the opener, clear of the picture at
    // `before`, grew over it (other texts after a language switch, say).
    void KeepBesideOpener(const QRect& before);
    // Runs once the first picture is drawn and the window has its place.
    std::function<void()> AfterFirstPicture;

    // ---- printing and copying
    // Prints the picture on one page; false with `failure` (when given) saying why not.
    bool PrintOn(QPrinter& printer, QString* failure = nullptr);
    void PrintClick(); // the print dialog, then PrintOn
    void CopyToClipboard();
    // The print dialog; true when the user printed. Tests replace it.
    std::function<bool(QPrinter&)> RunPrintDialog;

    QLineEdit* Edit[15]{};   // Edit[1]..Edit[14]
    QSlider* TrackBar[13]{}; // TrackBar[3]..TrackBar[12]
    QSlider* TrackBar12 = nullptr;
    QTabBar* TabSet1 = nullptr;
    QLabel* ZoomLabel = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton7 = nullptr; // visibility
    QFrame* Panel3 = nullptr;            // below the picture, beside the tabs
    QFrame* PanelAnimatie = nullptr;     // the animation controls
    QLabel* Label15 = nullptr;           // number of the marked node
    QLabel* CategoriesLabel = nullptr;   // the categories shown, while some are left out
    int CategoriesLeft = 0;              // where that notice starts beside the tool buttons
    TAnimation3D* Animation = nullptr; // rotation, output times, GIF
    // The window's texts; set again in the new language when it changes.
    TWindowTexts Texts;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The height at which the column of panels needs no scrolling (0: any);
    // the window's own height, not its minimum, so it can stand lower beside another.
    int fUnscrolledHeight = 0;
    void BuildControls();
    void BuildMenu();
    void BuildToolBar();
    void BuildMarkers();
    void BuildViewFields();
    void BuildEyeAngle();
    void BuildBottom();
    void SetMarkerHints();
    void LayoutPicture();
    void FollowPictureSize();
    void ShowView(const std::array<QString, 10>& fields);
    // The eye point and angle the plane buttons start from.
    void TakeViewSnapshot();
    // Draws the picture with the window's settings; every output goes through it.
    void DrawOn(QPainter& painter, int width, int height);
    void DrawPicture();
    void SetField(int field, const QString& text);
    void ShowZoom();
    void ShowHiddenCategories();
    // Places the notice of the categories shown in a tool bar `barWidth` wide;
    // the tool bar's height.
    int PlaceCategoriesNotice(int barWidth);
    void MarkNode(std::uint32_t n);
    void OpenNodeGraph();
    QString NodeHint(std::size_t n) const;
    void DragTo(int x, int y);

    bool TemperatureMode = false;
    // The output time [min] of each tab, as the temperatures shown were calculated.
    std::vector<double> TabTimes;
    bool SchermGeopend = false;
    bool GevondenKnoop = false;
    bool MouseButtonDown3D = false;
    bool Writing = false;
    bool AnimaZichtbaarheid = false;
    int DragStartX3D = 0, DragStartY3D = 0;
    int TellerKlik[4] = {1, 1, 1, 1};
    double InitialPanX3D = 0, InitialPanY3D = 0;
    QString Edit4Oorspr, Edit5Oorspr, Edit6Oorspr, AlfaOorspr;
    QString Hint;
    QImage Image;
    // The workspace window that was active when the picture opened; it comes
    // to the front again when the picture closes.
    QPointer<QMdiSubWindow> Opener;
    // The opener was maximised when the picture was asked for: it stays so,
    // the picture over it (the workspace restores the window it leaves).
    bool OpenerMaximised = false;
    QMenuBar* MainMenu1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QFrame* ToolBar1 = nullptr;
    QScrollArea* ColumnBox = nullptr; // the column of panels, scrolled when the window is low
    QWidget* Column = nullptr;
    QFrame* Panel1 = nullptr; // grid-coordinate marker
    QFrame* Panel2 = nullptr; // grid-point marker
    QFrame* GroupBox1 = nullptr; // the view fields
    QFrame* Panel4 = nullptr; // eye angle
    QFrame* Panel6 = nullptr; // visibility
    QFrame* Panel7 = nullptr; // directions and buttons
    QLabel* Image2 = nullptr; // small icon
    QLabel* Label14 = nullptr; // range beside Edit14
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer4 = nullptr;
    TEnhRombButtons* EnhRombButtons1 = nullptr;
};

// Redraws the open window; nothing when there is none.
void Plotten3DUitvoeren();
// Closes an open window and opens a new one in the mode of PlotTemperatures3D.
TPlotGeometrie3D* OpenPlotGeometrie3D();
// Installs the window in the hooks of the geometry window and of the editors.
void RegisterPlotGeometrie3D();

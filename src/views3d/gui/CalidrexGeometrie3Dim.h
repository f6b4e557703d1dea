#pragma once
// The 3D picture window: the model in perspective in grid mode, or the
// temperature field of one output time (a tab per output time) in temperature
// mode (PlotTemperatures3D at creation). The picture comes from Draw3DPicture;
// the view controls write View3D and redraw. Hints name the node under the
// mouse; a double click opens its temperature history (graph kind 12).

#include "app/FormInstances.h"
#include "app/gui/DialogSupport.h"

#include <QImage>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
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

class TPlotGeometrie3D : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TPlotGeometrie3D(QWidget* parent = nullptr);
    ~TPlotGeometrie3D() override;

    // ---- public fields read by other windows
    unsigned KnoopNr = 0;
    bool Printing = false;
    bool Rasterlijn = false;
    struct TTimeTemperature { double Time = 0, Temperature = 0; };
    std::vector<TTimeTemperature> TemperatuurPerKnoop;

    // Redraws the picture (own controls call it only once the window is open).
    void Redraw();
    // The first picture (Timer1).
    void Timer1Timer();
    bool Opened() const { return SchermGeopend; }
    const QImage& Picture() const { return Image; }

    // ---- view controls
    void EditChange(int field);           // fields 1..10 (1-based)
    void RotationEditExit(int field);     // fields 7..9
    void TrackBar12Change(int position);
    void DirectionClick(int direction);   // rbUp, rbLeft, rbDown, rbRight
    void ZoomIn();
    void ZoomOut();
    void Rescale();
    void TabChange(int tab);

    // ---- picking
    // Hint of the node at (X, Y) of the picture, empty when none is there.
    void PickAt(int X, int Y);
    void PictureDoubleClick();
    bool NodeFound() const { return GevondenKnoop; }
    QString PictureHint() const { return Hint; }

    // ---- printing and copying
    void PrintOn(QPrinter& printer);
    void CopyToClipboard();

    QLineEdit* Edit[11]{};   // Edit[1]..Edit[10]
    QSlider* TrackBar12 = nullptr;
    QTabBar* TabSet1 = nullptr;
    QLabel* ZoomLabel = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    TAnimation3D* Animation = nullptr; // rotation, output times, GIF

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildControls();
    void LayoutPicture();
    void ShowView(const std::array<QString, 10>& fields);
    void DrawOn(QPainter& painter, int width, int height);

    bool TemperatureMode = false;
    bool SchermGeopend = false;
    bool GevondenKnoop = false;
    bool MouseButtonDown3D = false;
    bool Writing = false;
    int DragStartX3D = 0, DragStartY3D = 0;
    int TellerKlik[4] = {1, 1, 1, 1};
    double InitialPanX3D = 0, InitialPanY3D = 0;
    QString Hint;
    QImage Image;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
    TEnhRombButtons* EnhRombButtons1 = nullptr;
};

// Redraws the open window; nothing when there is none.
void Plotten3DUitvoeren();
// Closes an open window and opens a new one in the mode of PlotTemperatures3D.
TPlotGeometrie3D* OpenPlotGeometrie3D();
// Installs the window in the geometry window's hooks.
void RegisterPlotGeometrie3D();

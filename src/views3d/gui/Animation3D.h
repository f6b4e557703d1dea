#pragma once
// The animations of the 3D picture window: turning the eye point about one
// axis, stepping through the output times (optionally recorded as an animated
// GIF next to the job file), and one pass over the output-time tabs. Owns the
// animation panel, the output-time combo box and the "Animatie" button; the
// window places them.

#include "views3d/GifWriter.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;
class TPlotGeometrie3D;

// Opens a written GIF with the desktop (a file URL); false when it could not.
// The default is QDesktopServices::openUrl; tests replace it (an empty
// function restores it).
using TGifOpener = std::function<bool(const QString& path)>;
void SetGifOpener(TGifOpener opener);

// The GIF of the job: the job file's full path with ".gif" appended. A job
// without a folder (untitled) records into the user's documents folder.
QString AnimatedGifFileName();

class TAnimation3D : public QObject {
    Q_OBJECT
public:
    TAnimation3D(TPlotGeometrie3D& window, bool temperatureMode);

    // Axes of the rotation buttons.
    enum TAxis { AxisX = 0, AxisY = 1, AxisZ = 2 };

    // ---- rotation about an axis
    void RotationButtonClick(int axis, bool down);
    void RotationTimer(int axis); // Timer5 (X), Timer6 (Y), Timer3 (Z)

    // ---- time animation
    void SpeedButton1Click(bool down);
    void Timer2Timer();
    void CheckBox1Click();
    bool Running() const { return AnimatieTijdstippen; }
    const TAnimatedGif& Gif() const { return GIF; }

    // ---- single pass
    void SpeedButton29Click(bool down);
    void Timer7Timer();

    // Tab chosen in the window: the combo box follows.
    void TabChanged(int tab);

    QWidget* Panel = nullptr;       // the animation panel of the right-hand column
    QComboBox* ComboBox1 = nullptr; // output time, right of the tab set
    QWidget* Panel3 = nullptr;      // holds SpeedButton29 below the picture

private:
    void BuildPanel();
    void SelectTab(int tab);
    void EnableSpeed();
    void StopTimeAnimation();
    void SaveGif(bool ask);
    int Interval() const;

    TPlotGeometrie3D& Window;
    bool TemperatureMode = false;

    QToolButton* AxisButton[3]{}; // SpeedButton27 (X), SpeedButton2 (Y), SpeedButton3 (Z)
    QToolButton* SpeedButton1 = nullptr;  // time animation
    QToolButton* SpeedButton29 = nullptr; // one pass over the tabs
    QSlider* TrackBar1 = nullptr;         // speed 1..1000
    QLabel* SpeedLabel = nullptr;
    QCheckBox* CheckBox1 = nullptr;       // record a GIF
    QTimer* AxisTimer[3]{};               // Timer5, Timer6, Timer3
    QTimer* Timer2 = nullptr;
    QTimer* Timer7 = nullptr;

    double DeltaRot[3]{}, PhiRot[3]{}, Straal[3]{};
    bool AnimatieTijdstippen = false;
    int TelTijdstipAnimatie = 1;
    int TellerGif = 0;
    int TellerTabSet1 = 0;
    std::uint16_t DelayGif = 0;
    TAnimatedGif GIF;
};

/*
 * Builds the animation controls of the 3D picture window and runs three timer-driven animations:
 * turning the eye point about one axis, stepping through the output-time tabs in a loop with
 * optional GIF recording, and one pass over the tabs. Each animation pairs a checkable button with
 * a QTimer. On each timeout the handler checks the button or AnimatieTijdstippen and stops its own
 * timer when that is off. The rotation and time timers read the slider through Interval() at every
 * tick. Tabs are always changed through the window's tab set, and TabChanged keeps the combo box
 * in step with it.
 */
#include "views3d/gui/Animation3D.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/WindowTexts.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <exception>

namespace {

// Every timer starts at this interval in milliseconds; the first tick of a rotation or time run
// switches it to the slider's interval.
constexpr int FirstInterval = 250;
constexpr int SpeedMaximum = 1000;
constexpr double TwoPi = 2 * M_PI;
constexpr int TextShowGif = 1053;
constexpr int TextFileNotWritten = 1532; // "The file could not be written: "

// A function-local static, so the opener exists on first use; while it is empty, OpenGif falls
// back to the desktop handler.
TGifOpener& GifOpener()
{
    static TGifOpener opener;
    return opener;
}

bool OpenGif(const QString& path)
{
    if (GifOpener())
        return GifOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The two eye-point fields turned about an axis: about X the Y and Z fields,
// about Y the X and Z fields, about Z the X and Y fields.
void RotationFields(int axis, int& a, int& b)
{
    // Field numbers index Window.Edit. X gives 5 and 6, Y gives 4 and 6, and Z gives 4 and 5.
    a = axis == 0 ? 5 : 4;
    b = axis == 2 ? 5 : 6;
}

double& EyeComponent(int field)
{
    // Returns a reference, so callers write straight into the global eye point; 4, 5 and anything
    // else map to x, y and z.
    return field == 4 ? EyePoint3D.x : field == 5 ? EyePoint3D.y : EyePoint3D.z;
}

// A failed tick is logged and dropped, and the timer keeps running, so the next tick tries again.
template <class F>
void Guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("3D animation, %s: %s", what, e.what());
    }
}

} // namespace

void SetGifOpener(TGifOpener opener)
{
    GifOpener() = std::move(opener);
}

// For example, the absolute "/a/b.job" gives "/a/b.job.gif", while a bare "job" gives "job.gif" in
// Documents, or in the home folder when there is no Documents location.
QString AnimatedGifFileName()
{
    const QFileInfo job(JobFileName);
    if (job.isAbsolute())
        return job.absolutePath() + QLatin1Char('/') + job.fileName() + QStringLiteral(".gif");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(job.fileName() + QStringLiteral(".gif"));
}

TAnimation3D::TAnimation3D(TPlotGeometrie3D& window, bool temperatureMode)
    : QObject(&window)
    , Window(window)
    , TemperatureMode(temperatureMode)
{
    BuildPanel();
    // Each timer is parented to this object, which is itself parented to the window.
    auto timer = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        return t;
    };
    // Names in axis order X, Y, Z; each connection captures its axis, so one RotationTimer serves
    // all three.
    const char* axisTimers[3] = {"Timer5", "Timer6", "Timer3"};
    for (int axis = 0; axis < 3; ++axis) {
        AxisTimer[axis] = timer(axisTimers[axis], FirstInterval);
        connect(AxisTimer[axis], &QTimer::timeout, this, [this, axis] { RotationTimer(axis); });
    }
    Timer2 = timer("Timer2", FirstInterval);
    connect(Timer2, &QTimer::timeout, this, &TAnimation3D::Timer2Timer);
    Timer7 = timer("Timer7", FirstInterval);
    connect(Timer7, &QTimer::timeout, this, &TAnimation3D::Timer7Timer);
}

void TAnimation3D::BuildPanel()
{
    Panel = new QWidget(&Window);
    Panel->setObjectName(QStringLiteral("Panel4"));
    // Rows: title; the three axes; output times; speed; GIF.
    auto* grid = new QGridLayout(Panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    TWindowTexts& texts = Window.Texts;
    auto* title = new QLabel(Panel);
    texts.Caption(title, UIText(763));
    title->setObjectName(QStringLiteral("Label19"));
    grid->addWidget(title, 0, 0, 1, 3);
    auto button = [&texts](QWidget* parent, const char* name, TTextSource caption, TTextSource hint) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        texts.Caption(b, std::move(caption));
        texts.Hint(b, std::move(hint));
        b->setCheckable(true);
        return b;
    };
    const char* names[3] = {"SpeedButton27", "SpeedButton2", "SpeedButton3"};
    for (int axis = 0; axis < 3; ++axis) {
        AxisButton[axis] = button(Panel, names[axis], UIText(760 + axis), UIText(859));
        connect(AxisButton[axis], &QToolButton::clicked, this,
                [this, axis](bool down) { RotationButtonClick(axis, down); });
        grid->addWidget(AxisButton[axis], 1, axis);
    }
    SpeedButton1 = button(Panel, "SpeedButton1", UIText(158), UIText(858));
    connect(SpeedButton1, &QToolButton::clicked, this, &TAnimation3D::SpeedButton1Click);
    grid->addWidget(SpeedButton1, 2, 0, 1, 2);
    SpeedLabel = new QLabel(Panel);
    texts.Caption(SpeedLabel, UIText(764));
    SpeedLabel->setObjectName(QStringLiteral("Label20"));
    grid->addWidget(SpeedLabel, 3, 0);
    TrackBar1 = new QSlider(Qt::Horizontal, Panel);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, SpeedMaximum);
    // At 500 the interval comes to 501 ms once a run is ticking.
    TrackBar1->setValue(500);
    texts.Hint(TrackBar1, UIText(860));
    grid->addWidget(TrackBar1, 3, 1, 1, 2);
    CheckBox1 = new QCheckBox(Panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    texts.Caption(CheckBox1, UIText(1052));
    texts.Hint(CheckBox1, [] { return LoadUIText(939) + QStringLiteral(": ") + AnimatedGifFileName(); });
    CheckBox1->setChecked(Model3D.GifAnimatie);
    connect(CheckBox1, &QCheckBox::clicked, this, &TAnimation3D::CheckBox1Click);
    grid->addWidget(CheckBox1, 4, 0, 1, 3);
    // The speed controls stay disabled until an animation starts them through EnableSpeed.
    TrackBar1->setEnabled(false);
    SpeedLabel->setEnabled(false);

    // The combo box is filled from the tab texts once, here.
    const int tabs = Window.TabSet1->count();
    ComboBox1 = new QComboBox(&Window);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (int t = 0; t < tabs; ++t)
        ComboBox1->addItem(Window.TabSet1->tabText(t));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TAnimation3D::SelectTab);
    // The output-time controls appear only in temperature mode with more than two tabs.
    const bool times = TemperatureMode && tabs > 2;
    SpeedButton1->setVisible(times);
    CheckBox1->setVisible(times);
    ComboBox1->setVisible(times);

    Panel3 = new QWidget(&Window);
    Panel3->setObjectName(QStringLiteral("Panel3Animatie"));
    auto* row = new QHBoxLayout(Panel3);
    row->setContentsMargins(0, 0, 0, 0);
    SpeedButton29 = button(Panel3, "SpeedButton29", [] { return QStringLiteral("Animatie"); }, UIText(858));
    connect(SpeedButton29, &QToolButton::clicked, this, &TAnimation3D::SpeedButton29Click);
    row->addWidget(SpeedButton29);
    Panel3->setVisible(TemperatureMode);
}

int TAnimation3D::Interval() const
{
    // Slider 1 gives 1000 ms and slider 1000 gives 1 ms, so moving the slider right speeds the
    // animation up.
    return SpeedMaximum + 1 - TrackBar1->value();
}

void TAnimation3D::EnableSpeed()
{
    TrackBar1->setEnabled(true);
    SpeedLabel->setEnabled(true);
}

void TAnimation3D::SelectTab(int tab)
{
    // Selecting the tab already shown does not redraw.
    if (tab >= 0 && tab < Window.TabSet1->count())
        Window.TabSet1->setCurrentIndex(tab);
}

void TAnimation3D::TabChanged(int tab)
{
    // Without the blocker, currentIndexChanged would call SelectTab and set the tab set's index
    // from inside its own change.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setCurrentIndex(tab);
}

// ---- rotation about an axis

void TAnimation3D::RotationButtonClick(int axis, bool down)
{
    // Releasing stops only this axis; the slider stays enabled while the time animation runs.
    if (!down) {
        AxisTimer[axis]->stop();
        if (!AnimatieTijdstippen) {
            TrackBar1->setEnabled(false);
            SpeedLabel->setEnabled(false);
        }
        return;
    }
    // One button of the group is down at most; the others pop up without
    // ending what they started (the time animation runs on).
    for (QToolButton* other : {AxisButton[0], AxisButton[1], AxisButton[2], SpeedButton1})
        if (other != AxisButton[axis])
            other->setChecked(false);
    // Starts from the eye point as typed in the edits, not from EyePoint3D.
    int a = 0, b = 0;
    RotationFields(axis, a, b);
    const double x = StrToReal(Window.Edit[a]->text()), y = StrToReal(Window.Edit[b]->text());
    // 2π/60 per tick, so one full turn takes 60 ticks.
    DeltaRot[axis] = TwoPi / 60;
    // The angle of the eye point as it stands, in its own quadrant.
    PhiRot[axis] = x == 0 && y == 0 ? 0 : std::atan2(y, x);
    Straal[axis] = std::hypot(x, y);
    EnableSpeed();
    AxisTimer[axis]->setInterval(FirstInterval);
    AxisTimer[axis]->start();
}

void TAnimation3D::RotationTimer(int axis)
{
    // Another button's press unchecks this one without stopping its timer, so the timer stops
    // itself here.
    if (!AxisButton[axis]->isChecked()) {
        AxisTimer[axis]->stop();
        return;
    }
    Guarded("rotation", [&] {
        // Read at every tick, so a slider move takes effect from the next tick.
        AxisTimer[axis]->setInterval(Interval());
        PhiRot[axis] += DeltaRot[axis];
        if (PhiRot[axis] > TwoPi)
            PhiRot[axis] -= TwoPi;
        int a = 0, b = 0;
        RotationFields(axis, a, b);
        // Written with three decimals and read back, so the eye point matches what the edits show.
        Window.Edit[a]->setText(QString::number(Straal[axis] * std::cos(PhiRot[axis]), 'f', 3));
        Window.Edit[b]->setText(QString::number(Straal[axis] * std::sin(PhiRot[axis]), 'f', 3));
        EyeComponent(a) = StrToReal(Window.Edit[a]->text());
        EyeComponent(b) = StrToReal(Window.Edit[b]->text());
        ViewFlags3D[12] = true;
        if (Window.Opened())
            Window.Redraw();
    });
}

// ---- time animation

void TAnimation3D::SpeedButton1Click(bool down)
{
    if (down) {
        // Pops the rotation buttons and locks the GIF check box for the whole run.
        for (QToolButton* other : AxisButton)
            other->setChecked(false);
        CheckBox1->setEnabled(false);
        AnimatieTijdstippen = true;
        EnableSpeed();
        if (Model3D.GifAnimatie) {
            // For example, slider 500 gives 500 / 1000 × 100 = 50.
            DelayGif = std::uint16_t(std::lround(double(TrackBar1->value()) / SpeedMaximum * 100));
            GIF.Start(Window.Picture(), DelayGif);
            TellerGif = 1;
        }
        Timer2->setInterval(FirstInterval);
        Timer2->start();
        return;
    }
    // Captured before StopTimeAnimation; a run stopped by hand is saved without the question.
    const bool recording = Model3D.GifAnimatie && GIF.Active();
    StopTimeAnimation();
    if (recording)
        SaveGif(false);
}

void TAnimation3D::StopTimeAnimation()
{
    CheckBox1->setEnabled(true);
    AnimatieTijdstippen = false;
    Timer2->stop();
    TrackBar1->setEnabled(false);
    SpeedLabel->setEnabled(false);
}

void TAnimation3D::Timer2Timer()
{
    if (!AnimatieTijdstippen) {
        Timer2->stop();
        return;
    }
    Guarded("output times", [&] {
        Timer2->setInterval(Interval());
        const int last = Window.TabSet1->count() - 1;
        // TelTijdstipAnimatie counts from 1, and the tab shown is one less. With 4 tabs it runs 1
        // to 4, showing tabs 0 to 3, then wraps back to 1.
        const int tab = TelTijdstipAnimatie - 1;
        SelectTab(tab);
        if (++TelTijdstipAnimatie > last + 1)
            TelTijdstipAnimatie = 1;
        // Frames are added only while TellerGif ≤ last + 2. With 4 tabs, TellerGif goes from 1 to
        // 5, so later loops add nothing.
        if (Model3D.GifAnimatie && GIF.Active() && TellerGif <= last + 2) {
            GIF.AddFrame(Window.Picture());
            ++TellerGif;
        }
        // Without the check box the run loops until the button is released; with it, the run ends
        // on the last tab.
        if (tab == last && CheckBox1->isChecked()) {
            // The run has ended: the button comes up, so that one press starts the next.
            StopTimeAnimation();
            SpeedButton1->setChecked(false);
            SaveGif(true);
        }
    });
}

void TAnimation3D::SaveGif(bool ask)
{
    // Does nothing unless recording is active. A failed save reports the path and reason and skips
    // the question.
    if (!GIF.Active())
        return;
    const QString path = AnimatedGifFileName();
    QString reason;
    if (!GIF.Save(path, &reason)) {
        LocalizedMessageDlg(WriteFailureText(LoadUIText(TextFileNotWritten), path, reason), mtError, mbOK);
        return;
    }
    if (ask && LocalizedMessageDlg(LoadUIText(TextShowGif), mtInformation, mbYes | mbNo) == mrYes
        && !OpenGif(path))
        LocalizedMessageDlg(LoadUIText(1054) + path + LoadUIText(1055), mtError, mbOK);
}

void TAnimation3D::CheckBox1Click()
{
    // The recording choice reaches the model only while the time animation is off.
    if (!SpeedButton1->isChecked())
        Model3D.GifAnimatie = CheckBox1->isChecked();
}

// ---- single pass over the tabs

void TAnimation3D::SpeedButton29Click(bool down)
{
    if (!down) {
        Timer7->stop();
        return;
    }
    // The counter restarts at tab 0; with fewer than three tabs the button pops back up and no
    // timer starts.
    TellerTabSet1 = 0;
    if (Window.TabSet1->count() >= 3)
        Timer7->start();
    else
        SpeedButton29->setChecked(false);
}

void TAnimation3D::Timer7Timer()
{
    if (!SpeedButton29->isChecked()) {
        Timer7->stop();
        return;
    }
    Guarded("single pass", [&] {
        // The interval stays at FirstInterval. With 3 tabs, ticks show tabs 0, 1 and 2, and the
        // fourth tick stops the pass and releases the button.
        if (TellerTabSet1 < Window.TabSet1->count()) {
            SelectTab(TellerTabSet1);
        } else {
            Timer7->stop();
            SpeedButton29->setChecked(false);
        }
        ++TellerTabSet1;
    });
}

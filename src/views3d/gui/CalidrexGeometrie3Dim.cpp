#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobView3D.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/Picture3DHooks.h"
#include "app/gui/ScreenScaling.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/gui/Animation3D.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QTabBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

TPlotOptionsHooks3D& PlotOptionsHooks3D()
{
    static TPlotOptionsHooks3D hooks;
    return hooks;
}

TPlotGeometrie3D::TPlotGeometrie3D(QWidget* parent)
    : TCalidrexForm(QStringLiteral("PlotGeometrie3D"), parent)
{
    TemperatureMode = PlotTemperatures3D && !Model3D.TN3D.empty();
    // The picture shows the whole body; the job keeps the view it has.
    KeepJobView3D();
    Model3D.KeuzePlotVlak = -1;
    Model3D.SelectieKnopen = false;
    ViewFlags3D[12] = false;
    SchermGeopend = false;
    Dragging3D = false;
    if (Model3D.RegisterGebruiken)
        ReadGraphicSettings();
    ZoomFactor3D = 1;
    InsertedFigureIsMetafile = false;
    if (MDIAppForm && MDIAppForm->Workspace)
        Opener = MDIAppForm->Workspace->activeSubWindow();
    OpenerMaximised = Opener && Opener->isMaximized();
    Texts.Caption(this, UIText(742));
    for (int i = 0; i <= 9; ++i)
        ViewFlags3D[size_t(i)] = false;
    InitialPanX3D = CentredPanX3D;
    InitialPanY3D = 0;
    PanX3D = InitialPanX3D;
    PanY3D = 0;
    ViewFlags3D[11] = true;
    Rasterlijn = Model3D.Rasterlijnen;
    BuildControls();
    Printing = false;
    if (MDIAppForm) {
        Edit[11]->setText(QString::number(MDIAppForm->XRoosterPt, 'f', 3));
        Edit[12]->setText(QString::number(MDIAppForm->YRoosterPt, 'f', 3));
        Edit[13]->setText(QString::number(MDIAppForm->ZRoosterPt, 'f', 3));
        Edit[14]->setText(QString::number(MDIAppForm->MarkerRastPt));
    }
    Label14->setText(QStringLiteral("> 0 ; <= ") + QString::number(qint64(Model3D.NX) * Model3D.NY * Model3D.NZ));
    resize(DesignWidth, DesignHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &TPlotGeometrie3D::Timer1Timer);
    Timer1->start();
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(1000);
    connect(Timer4, &QTimer::timeout, this, &TPlotGeometrie3D::Timer4Timer);
    Timer4->start();
}

TPlotGeometrie3D::~TPlotGeometrie3D()
{
    if (PlotGeometrie3D == this)
        PlotGeometrie3D = nullptr;
}

void TPlotGeometrie3D::FormActivate()
{
    // The form scales its controls for the screen at each activation.
}

void TPlotGeometrie3D::Timer1Timer()
{
    Timer1->stop();
    // The window position saver has restored the frame by now.
    FitFrame();
    PlaceBesideOpener();
    // Categories chosen before the first picture (the geometry window's
    // picture of one category) stay chosen; a list that does not fit the
    // model shows every category.
    const size_t categories = size_t(std::max(0, int(Model3D.NCategorien)));
    if (Model3D.TekenenCategorie.size() != categories)
        Model3D.TekenenCategorie.assign(categories, true);
    ViewFlags3D[12] = false;
    LayoutPicture();
    FollowPictureSize();
    Redraw();
    SchermGeopend = true;
    if (AfterFirstPicture)
        AfterFirstPicture();
}

void TPlotGeometrie3D::PlaceBesideOpener()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiSubWindow* opener = Opener;
    if (!frame || !opener || opener == frame || !opener->isVisible() || !opener->widget())
        return;
    if (OpenerMaximised) {
        QMdiArea* area = frame->mdiArea();
        if (!opener->isMaximized())
            opener->showMaximized(); // which makes it the active window
        if (area && area->activeSubWindow() != frame) {
            // Activated after a maximised window, a window is maximised in its place.
            const bool keep = area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
            area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
            area->setActiveSubWindow(frame);
            area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keep);
        }
        if (frame->isMaximized())
            frame->showNormal();
        // A picture that would hide the whole opener (its place was taken while
        // the workspace had it maximised) takes the right half of the workspace.
        if (area && frame->width() >= area->viewport()->width() &&
            frame->height() >= area->viewport()->height()) {
            const QSize room = area->viewport()->size();
            const int width =
                std::min(room.width(), std::max(room.width() / 2, frame->minimumSizeHint().width()));
            frame->setGeometry(room.width() - width, 0, width, room.height());
        }
        frame->raise();
        return;
    }
    // The window that opened the picture keeps its OK and Cancel in sight.
    QList<const QWidget*> buttons;
    for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3"})
        if (const auto* b = opener->widget()->findChild<QPushButton*>(QString::fromLatin1(name)))
            buttons << b;
    // Beside it the picture needs room for its controls and a picture beside
    // them wide enough to show the texts of its frame whole (the legend, the
    // file name) in their smallest font.
    const QSize least(std::max(450, frame->width() - ScrollBox1->width() + WholeTextsPictureWidth), 400);
    // Where neither side of the opener leaves that room (its texts are long, in
    // Dutch say), the opener moves to the workspace's left edge and gives up
    // width, as far as its controls allow, so that both stand side by side.
    // Where even that leaves no room (a scaled screen) the opener stays as it
    // is and the picture keeps clear of its title bar and buttons.
    if (QMdiArea* area = frame->mdiArea(); area && !opener->isMaximized() && !opener->isMinimized()) {
        const int room = area->viewport()->width();
        const int wanted = std::max(least.width(), frame->minimumSizeHint().width());
        const int narrowest = std::max(opener->minimumSizeHint().width(), opener->minimumWidth());
        if (opener->x() < wanted && room - opener->geometry().right() - 1 < wanted && narrowest + wanted <= room) {
            const int width = std::max(narrowest, std::min(opener->width(), room - wanted));
            opener->setGeometry(0, opener->y(), width, opener->height());
        }
    }
    PlaceBeside(frame, opener, {}, buttons, least);
    // Where it found no room beside the opener, a narrower picture (its frame
    // texts cut where need be) keeps clear of the opener's title bar and buttons.
    const QSize narrowest(450, 400);
    if (least.width() > narrowest.width() && frame->geometry().intersects(opener->geometry()))
        PlaceBeside(frame, opener, {}, buttons, narrowest);
}

bool TPlotGeometrie3D::OpenedBy(const QWidget* window) const
{
    return window && static_cast<const QWidget*>(Opener.data()) == window;
}

void TPlotGeometrie3D::KeepBesideOpener(const QRect& before)
{
    const QWidget* frame = parentWidget();
    if (frame && Opener && !frame->geometry().intersects(before) && frame->geometry().intersects(Opener->geometry()))
        PlaceBesideOpener();
}

void TPlotGeometrie3D::changeEvent(QEvent* e)
{
    TCalidrexForm::changeEvent(e);
    if (e->type() != QEvent::LanguageChange)
        return;
    // The controls, hints and the picture's own texts in the new language.
    Texts.Apply();
    SetMarkerHints();
    if (!Hint.isEmpty())
        ShowPickHint();
    ShowZoom();
    LayOut();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::Timer4Timer()
{
    // The visibility button blinks: its glyph changes sides.
    AnimaZichtbaarheid = !AnimaZichtbaarheid;
    SpeedButton7->setLayoutDirection(AnimaZichtbaarheid ? Qt::RightToLeft : Qt::LeftToRight);
    TakeViewSnapshot();
}

void TPlotGeometrie3D::TakeViewSnapshot()
{
    Edit4Oorspr = Edit[4]->text();
    Edit5Oorspr = Edit[5]->text();
    Edit6Oorspr = Edit[6]->text();
    AlfaOorspr = Edit[10]->text();
}

void TPlotGeometrie3D::LayoutPicture()
{
    const QSize box = ScrollBox1->viewport()->size();
    const double f = ZoomFactor3D;
    const QSize size(std::max(1, int(std::lround(box.width() * f))), std::max(1, int(std::lround(box.height() * f))));
    Image1->resize(size);
    ScrollBox1->setHorizontalScrollBarPolicy(f != 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(f != 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TPlotGeometrie3D::FollowPictureSize()
{
    // The figure font follows the size of the picture, as it is laid out now,
    // unless the user chose the font.
    if (!FontWasReset)
        FigureFontSize = int(std::lrint((Image1->height() + Image1->width()) / 300.0)) + 5;
}

void TPlotGeometrie3D::ShowView(const std::array<QString, 10>& fields)
{
    // The first picture, and the one after Rescale, write their automatic view:
    // the change handlers take it.
    for (int f = 1; f <= 10; ++f) {
        Edit[f]->setText(fields[size_t(f - 1)].trimmed());
        Edit[f]->setCursorPosition(0);
    }
    // The plane buttons start from this view, not from the one of a second ago.
    TakeViewSnapshot();
}

void TPlotGeometrie3D::DrawOn(QPainter& painter, int width, int height)
{
    // Every output (screen, metafile, printer, clipboard) is drawn here, so
    // each shows what the screen shows: never grid lines over a temperature field.
    struct TGridLinesOff {
        bool Saved = Model3D.Rasterlijnen;
        explicit TGridLinesOff(bool off) { Model3D.Rasterlijnen = Saved && !off; }
        ~TGridLinesOff() { Model3D.Rasterlijnen = Saved; }
        TGridLinesOff(const TGridLinesOff&) = delete;
        TGridLinesOff& operator=(const TGridLinesOff&) = delete;
    } gridLines(TemperatureMode);
    TPicture3DWindow window;
    window.Printing = Printing;
    window.TimeIndex = TemperatureMode ? std::max(0, TabSet1->currentIndex()) : 0;
    window.TimeText = TemperatureMode ? TabSet1->tabText(window.TimeIndex) : QString();
    window.ShowView = [this](const std::array<QString, 10>& fields) {
        // Applied after the drawing, so the handlers do not redraw inside it.
        QTimer::singleShot(0, this, [this, fields] { ShowView(fields); });
    };
    Draw3DPicture(painter, width, height, window);
}

void TPlotGeometrie3D::DrawPicture()
{
    const QSize size = Image1->size();
    Image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Image.setDotsPerMeterX(3780);
    Image.setDotsPerMeterY(3780);
    Image.fill(Qt::white);
    if (!InsertedFigureIsMetafile) {
        QPainter painter(&Image);
        DrawOn(painter, size.width(), size.height());
        return;
    }
    // Recorded as a metafile, then shown by playing it into the picture.
    emf::EmfPaintDevice device(size, 96);
    {
        QPainter recorder(&device);
        DrawOn(recorder, size.width(), size.height());
    }
    MyMetafile = device.finish();
    QPainter painter(&Image);
    QString error;
    if (!emf::PlayEmf(MyMetafile, painter, QRectF(QPointF(0, 0), QSizeF(size)), &error))
        qWarning("3D picture: the metafile could not be shown: %s", qPrintable(error));
}

void TPlotGeometrie3D::Redraw()
{
    if (Writing)
        return;
    Rasterlijn = Model3D.Rasterlijnen;
    try {
        DrawPicture();
    } catch (const std::exception& e) {
        qWarning("3D picture: drawing ended: %s", e.what());
    }
    Image1->setPixmap(QPixmap::fromImage(Image));
    ShowHiddenCategories();
}

void TPlotGeometrie3D::TabChange(int tab)
{
    if (Animation)
        Animation->TabChanged(tab);
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::VisibilityClick()
{
    if (PlotOptionsHooks3D().Close)
        PlotOptionsHooks3D().Close();
    if (PlotOptionsHooks3D().Open)
        PlotOptionsHooks3D().Open();
}

void TPlotGeometrie3D::showEvent(QShowEvent* e)
{
    TCalidrexForm::showEvent(e);
    // After the frame has taken its first size and the saved position.
    QTimer::singleShot(0, this, &TPlotGeometrie3D::FitFrame);
}

void TPlotGeometrie3D::FitFrame()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A maximised or minimised window keeps the state the user gave it.
    if (!frame || !frame->mdiArea() || frame->isMaximized() || frame->isMinimized())
        return;
    const QSize area = frame->mdiArea()->viewport()->size();
    QSize margins = frame->size() - size();
    if (margins.width() < 0 || margins.height() < 0 || margins.height() > 100)
        margins = QSize(8, 30); // the frame has not laid its window out yet
    const QSize room = area - margins;
    if (room.width() < 50 || room.height() < 50)
        return;
    // The minimum of the layout never exceeds the workspace, so the frame can hold the window.
    setMinimumSize(minimumSize().boundedTo(room));
    const QSize wanted =
        size().expandedTo(QSize(DesignWidth, std::max(int(DesignHeight), fUnscrolledHeight))).boundedTo(room);
    frame->resize(wanted + margins);
    QPoint at = frame->pos();
    at.setX(std::clamp(at.x(), 0, std::max(0, area.width() - frame->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, area.height() - frame->height())));
    frame->move(at);
}

void TPlotGeometrie3D::resizeEvent(QResizeEvent* e)
{
    TCalidrexForm::resizeEvent(e);
    LayOut();
    LayoutPicture();
    FollowPictureSize();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::closeEvent(QCloseEvent* e)
{
    TCalidrexForm::closeEvent(e);
    if (!e->isAccepted())
        return;
    Timer4->stop();
    Model3D.Rasterlijnen = Rasterlijn;
    if (PlotOptionsHooks3D().Close)
        PlotOptionsHooks3D().Close();
    CloseInstance(CalidrexMateriaalCategorie);
    if (GraphWindowOpen())
        CloseGraphWindow();
    // Back to the window the picture was opened from (the workspace would
    // otherwise bring the next one in its order to the front), unless a new
    // picture took this one's place: that one stays in front.
    if (QMdiSubWindow* opener = Opener; opener && opener->isVisible() && opener->mdiArea()) {
        QMdiArea* area = opener->mdiArea();
        QTimer::singleShot(0, area, [area, o = Opener, closed = QPointer<TPlotGeometrie3D>(this)] {
            if (PlotGeometrie3D && PlotGeometrie3D != closed)
                return;
            if (o && o->isVisible())
                area->setActiveSubWindow(o);
        });
    }
}

void Plotten3DUitvoeren()
{
    if (PlotGeometrie3D)
        PlotGeometrie3D->Redraw();
}

TPlotGeometrie3D* OpenPlotGeometrie3D()
{
    return ReplaceInstance(PlotGeometrie3D, [] { return new TPlotGeometrie3D; });
}

void RegisterPlotGeometrie3D()
{
    Geometry3DHooks().OpenPicture = [] { OpenPlotGeometrie3D(); };
    Geometry3DHooks().ClosePicture = [] { CloseInstance(PlotGeometrie3D); };
    TPicture3DHooks& hooks = Picture3DHooks();
    hooks.Open = [](QWidget*) { OpenPlotGeometrie3D(); };
    hooks.Close = [] { CloseInstance(PlotGeometrie3D); };
    hooks.IsOpen = [] { return PlotGeometrie3D != nullptr; };
    hooks.Redraw = [] { Plotten3DUitvoeren(); };
    hooks.KeepBeside = [](QWidget* opener, const QRect& before) {
        if (PlotGeometrie3D && PlotGeometrie3D->OpenedBy(opener))
            PlotGeometrie3D->KeepBesideOpener(before);
    };
    Geometry3DHooks().VisibleNodesDialogOpen = [] { return CalidrexZichtBareKnopen != nullptr; };
    PlotOptionsHooks3D().Open = [] { OpenCalidrexZichtBareKnopen(); };
    PlotOptionsHooks3D().Close = [] { CloseInstance(CalidrexZichtBareKnopen); };
}

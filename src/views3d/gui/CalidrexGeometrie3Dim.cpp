#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GraphWindowHooks.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/GraphCurves.h"
#include "controls/ERombBtn.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/gui/Animation3D.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSvgGenerator>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>


namespace {

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

double* ViewComponent(int field)
{
    VectorType* v = field <= 3 ? &LookAtPoint3D : field <= 6 ? &EyePoint3D : &RotationVector3D;
    const int c = (field - 1) % 3;
    return c == 0 ? &v->x : c == 1 ? &v->y : &v->z;
}

} // namespace

TPlotGeometrie3D::TPlotGeometrie3D(QWidget* parent)
    : TCalidrexForm(QStringLiteral("PlotGeometrie3D"), parent)
{
    TemperatureMode = PlotTemperatures3D && !Model3D.TN3D.empty();
    Model3D.KeuzePlotVlak = -1;
    Model3D.SelectieKnopen = false;
    ViewFlags3D[12] = false;
    Dragging3D = false;
    ZoomFactor3D = 1;
    for (int i = 0; i <= 9; ++i)
        ViewFlags3D[size_t(i)] = false;
    InitialPanX3D = CentredPanX3D;
    InitialPanY3D = 0;
    PanX3D = InitialPanX3D;
    PanY3D = 0;
    ViewFlags3D[11] = true;
    Rasterlijn = Model3D.Rasterlijnen;
    setWindowTitle(LoadUIText(742));
    BuildControls();
    resize(900, 680);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &TPlotGeometrie3D::Timer1Timer);
    Timer1->start();
}

TPlotGeometrie3D::~TPlotGeometrie3D()
{
    if (PlotGeometrie3D == this)
        PlotGeometrie3D = nullptr;
}

void TPlotGeometrie3D::BuildControls()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    auto* tools = new QHBoxLayout;
    auto tool = [&](const char* name, const QString& text, int hint, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(LoadUIText(hint));
        connect(b, &QToolButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    tool("SpeedButton8", QStringLiteral("+"), 900, &TPlotGeometrie3D::ZoomIn);
    SpeedButton9 = tool("SpeedButton9", QStringLiteral("-"), 901, &TPlotGeometrie3D::ZoomOut);
    SpeedButton9->setEnabled(false);
    tool("SpeedButton10", QStringLiteral("C"), 902, &TPlotGeometrie3D::CopyToClipboard);
    ZoomLabel = new QLabel(this);
    ZoomLabel->setObjectName(QStringLiteral("LabelZoom"));
    tools->addWidget(ZoomLabel, 1);
    left->addLayout(tools);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->viewport()->installEventFilter(this);
    left->addWidget(ScrollBox1, 1);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setVisible(TemperatureMode);
    if (TemperatureMode) {
        TabSet1->addTab(QStringLiteral("  0 min"));
        for (int k = 1; k <= OutputTimeCount && k < int(Model3D.TN3D.size()); ++k)
            TabSet1->addTab(QStringLiteral("%1 min.").arg(OutputTimes[size_t(k)], 4, 'f', 0));
    }
    connect(TabSet1, &QTabBar::currentChanged, this, &TPlotGeometrie3D::TabChange);
    Animation = new TAnimation3D(*this, TemperatureMode);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(TabSet1, 1);
    tabs->addWidget(Animation->ComboBox1);
    left->addLayout(tabs);
    left->addWidget(Animation->Panel3);

    auto* column = new QGridLayout;
    top->addLayout(column);
    const int labels[3] = {745, 746, 747};
    const char* units[3] = {" [m]:", " [m]:", " [-1..1]:"};
    for (int f = 1; f <= 10; ++f) {
        Edit[f] = new QLineEdit(this);
        Edit[f]->setObjectName(QStringLiteral("Edit%1").arg(f));
        Edit[f]->setMaximumWidth(70);
        if (f <= 9) {
            if ((f - 1) % 3 == 0)
                column->addWidget(new QLabel(LoadUIText(labels[(f - 1) / 3]) + QString::fromLatin1(units[(f - 1) / 3]), this), 2 * ((f - 1) / 3), 0, 1, 3);
            column->addWidget(Edit[f], 2 * ((f - 1) / 3) + 1, (f - 1) % 3);
        }
        connect(Edit[f], &QLineEdit::textChanged, this, [this, f] { EditChange(f); });
        connect(Edit[f], &QLineEdit::editingFinished, this, [this, f] {
            if (f >= 7 && f <= 9)
                RotationEditExit(f);
            else
                EditChange(f);
        });
    }
    column->addWidget(new QLabel(LoadUIText(748), this), 6, 0, 1, 3);
    TrackBar12 = new QSlider(Qt::Vertical, this);
    TrackBar12->setObjectName(QStringLiteral("TrackBar12"));
    TrackBar12->setRange(0, 30);
    TrackBar12->setValue(15);
    connect(TrackBar12, &QSlider::valueChanged, this, &TPlotGeometrie3D::TrackBar12Change);
    column->addWidget(TrackBar12, 7, 0);
    column->addWidget(Edit[10], 7, 1);
    EnhRombButtons1 = new TEnhRombButtons(this);
    EnhRombButtons1->setObjectName(QStringLiteral("EnhRombButtons1"));
    EnhRombButtons1->setToolTip(LoadUIText(759));
    EnhRombButtons1->setFixedSize(80, 80);
    EnhRombButtons1->OnUpClick = [this](QObject*) { DirectionClick(rbUp); };
    EnhRombButtons1->OnLeftClick = [this](QObject*) { DirectionClick(rbLeft); };
    EnhRombButtons1->OnDownClick = [this](QObject*) { DirectionClick(rbDown); };
    EnhRombButtons1->OnRightClick = [this](QObject*) { DirectionClick(rbRight); };
    EnhRombButtons1->OnEnter = [](QObject*) { ViewFlags3D[9] = true; };
    column->addWidget(EnhRombButtons1, 8, 0, 1, 3);
    column->addWidget(Animation->Panel, 11, 0, 1, 3);
    auto button = [&](const char* name, int text, int row, int col, auto slot) {
        auto* b = new QPushButton(LoadUIText(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        column->addWidget(b, row, col);
        return b;
    };
    button("BitBtn3", 743, 9, 0, &TPlotGeometrie3D::Rescale)->setToolTip(LoadUIText(1104));
    button("BitBtn1", 1179, 10, 0, &QWidget::close);
    button("BitBtn8", 290, 10, 1, &QWidget::close);
    column->setRowStretch(12, 1);
}

void TPlotGeometrie3D::Timer1Timer()
{
    Timer1->stop();
    Model3D.TekenenCategorie.assign(size_t(std::max(0, int(Model3D.NCategorien))), true);
    ViewFlags3D[12] = false;
    LayoutPicture();
    Redraw();
    SchermGeopend = true;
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

void TPlotGeometrie3D::ShowView(const std::array<QString, 10>& fields)
{
    // The first picture writes its automatic view: the change handlers take it.
    for (int f = 1; f <= 10; ++f)
        Edit[f]->setText(fields[size_t(f - 1)].trimmed());
}

void TPlotGeometrie3D::DrawOn(QPainter& painter, int width, int height)
{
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

void TPlotGeometrie3D::Redraw()
{
    if (Writing)
        return;
    Rasterlijn = Model3D.Rasterlijnen;
    if (TemperatureMode)
        Model3D.Rasterlijnen = false;
    const QSize size = Image1->size();
    Image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Image.setDotsPerMeterX(3780);
    Image.setDotsPerMeterY(3780);
    Image.fill(Qt::white);
    {
        QPainter painter(&Image);
        DrawOn(painter, size.width(), size.height());
    }
    Model3D.Rasterlijnen = Rasterlijn;
    Image1->setPixmap(QPixmap::fromImage(Image));
}

void TPlotGeometrie3D::EditChange(int field)
{
    if (Writing || field < 1 || field > 10 || (field >= 7 && field <= 9))
        return;
    const double value = StrToReal(Edit[field]->text());
    if (field == 10)
        ViewAngle3D = value * M_PI / 180;
    else
        *ViewComponent(field) = value;
    ViewFlags3D[12] = true;
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::RotationEditExit(int field)
{
    const double value = std::clamp(StrToReal(Edit[field]->text()), -1.0, 1.0);
    Writing = true;
    Edit[field]->setText(Fixed(value, 3));
    *ViewComponent(field) = value;
    if (StrToReal(Edit[7]->text()) == 0 && StrToReal(Edit[8]->text()) == 0 && StrToReal(Edit[9]->text()) == 0)
        Edit[9]->setText(Fixed(0.001, 3));
    Writing = false;
    ViewFlags3D[size_t(field - 1)] = true;
    ViewFlags3D[12] = true;
    if (SchermGeopend)
        Redraw();
    ViewFlags3D[size_t(field - 1)] = false;
}

void TPlotGeometrie3D::TrackBar12Change(int position)
{
    const double step = PreviousViewAngle3D / 16;
    const int a = std::abs(position - 15);
    double angle = position > 15 ? PreviousViewAngle3D + a * step : PreviousViewAngle3D - a * step;
    if (angle <= step)
        angle = step;
    ViewAngle3D = angle;
    Writing = true;
    Edit[10]->setText(Fixed(angle * 180 / M_PI, 3));
    Writing = false;
    EditChange(10);
}

void TPlotGeometrie3D::DirectionClick(int direction)
{
    for (int d = 0; d < 4; ++d)
        if (d != direction)
            TellerKlik[d] = 1;
    const int n = TellerKlik[direction]++;
    switch (direction) {
    case rbLeft: PanX3D -= n * PanStepX3D; break;
    case rbRight: PanX3D += n * PanStepX3D; break;
    case rbUp: PanY3D -= n * PanStepY3D; break;
    default:
        PanY3D += n * PanStepY3D;
        ViewFlags3D[12] = true;
        break;
    }
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::ZoomIn()
{
    // Bounded: the image is the scroll box times the factor.
    if (ZoomFactor3D >= MaxZoomFactor3D)
        return;
    ZoomFactor3D = std::min(ZoomFactor3D * 1.25, MaxZoomFactor3D);
    ZoomLabel->setText(ZoomFactor3D > 1 ? LoadUIText(741) + Fixed(ZoomFactor3D, 3) : QString());
    SpeedButton9->setEnabled(ZoomFactor3D > 1);
    LayoutPicture();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::ZoomOut()
{
    ZoomFactor3D = std::max(1.0, ZoomFactor3D / 1.25);
    if (std::abs(ZoomFactor3D - 1) < 1e-9)
        ZoomFactor3D = 1;
    ZoomLabel->setText(ZoomFactor3D > 1 ? LoadUIText(741) + Fixed(ZoomFactor3D, 3) : QString());
    SpeedButton9->setEnabled(ZoomFactor3D > 1);
    LayoutPicture();
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::Rescale()
{
    TrackBar12->blockSignals(true);
    TrackBar12->setValue(15);
    TrackBar12->blockSignals(false);
    for (int i = 0; i <= 9; ++i)
        ViewFlags3D[size_t(i)] = false;
    PanX3D = InitialPanX3D;
    PanY3D = InitialPanY3D;
    ZoomFactor3D = 1;
    ZoomLabel->clear();
    SpeedButton9->setEnabled(false);
    LayoutPicture();
    ViewFlags3D[12] = false;
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::TabChange(int tab)
{
    if (Animation)
        Animation->TabChanged(tab);
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::PickAt(int X, int Y)
{
    GevondenKnoop = false;
    KnoopNr = 0;
    const int delta = 4;
    auto& P = NodeValuePositions;
    const int w = Image1->width(), h = Image1->height();
    const size_t count = std::min({size_t(Model3D.Vertices), P.X.size(), P.Y.size()});
    for (size_t k = 0; k < count && !GevondenKnoop; ++k) {
        P.X[k] = std::clamp(P.X[k], 0, w);
        P.Y[k] = std::clamp(P.Y[k], 0, h);
        if (std::lround(std::hypot(P.X[k] - X, P.Y[k] - Y)) <= delta) {
            GevondenKnoop = true;
            KnoopNr = unsigned(k);
        }
    }
    const size_t n = size_t(KnoopNr) + 1;
    const bool shown = GevondenKnoop && KnoopNr < Model3D.TekenenKnopen.size() && Model3D.TekenenKnopen[KnoopNr]
        && n < Model3D.Points.size();
    if (!shown) {
        Image1->unsetCursor();
        Hint = LoadUIText(TemperatureMode ? 854 : 766);
        Image1->setToolTip(Hint);
        return;
    }
    Image1->setCursor(Qt::CrossCursor);
    const VectorType& p = Model3D.Points[n];
    if (TemperatureMode) {
        const auto& row = Model3D.TN3D[size_t(std::max(0, TabSet1->currentIndex()))];
        const double T = n < row.size() ? row[n] : 0;
        Hint = LoadUIText(848) + QStringLiteral("= ") + Fixed(T, 3) + QStringLiteral(" °C  ") + LoadUIText(853)
            + QString::number(n) + QStringLiteral(" (") + Fixed(p.x, 4) + QLatin1Char(',') + Fixed(p.y, 4)
            + QLatin1Char(',') + Fixed(p.z, 4) + QLatin1Char(')');
    } else {
        Hint = LoadUIText(853) + QString::number(n) + QStringLiteral("-->") + LoadUIText(765) + QStringLiteral(" (X=")
            + Fixed(p.x, 4) + QStringLiteral(", Y=") + Fixed(p.y, 4) + QStringLiteral(", Z=") + Fixed(p.z, 4)
            + QStringLiteral(") [m]");
        if (n < Model3D.CategorieNummer.size())
            Hint += QStringLiteral(" - ") + LoadUIText(773) + QString::number(Model3D.CategorieNummer[n]);
    }
    Image1->setToolTip(Hint);
}

void TPlotGeometrie3D::PictureDoubleClick()
{
    if (!GevondenKnoop || !TemperatureMode)
        return;
    const size_t n = size_t(KnoopNr) + 1;
    TemperatuurPerKnoop.clear();
    auto& history = NodeHistory3D().Points;
    history.clear();
    for (int i = 0; i <= OutputTimeCount && i < int(Model3D.TN3D.size()); ++i) {
        const double t = i == 0 ? 0 : OutputTimes[size_t(i)];
        const auto& row = Model3D.TN3D[size_t(i)];
        const double T = n < row.size() ? row[n] : 0;
        TemperatuurPerKnoop.push_back({t, T});
        history.push_back({t, T});
    }
    GraphKind = 12;
    CloseGraphWindow();
    OpenGraphWindow(this);
    if (Form2 && n < Model3D.Points.size()) {
        const VectorType& p = Model3D.Points[n];
        Form2->Label4->setText(LoadUIText(936) + QString::number(n) + QStringLiteral("; ") + LoadUIText(937)
            + QStringLiteral(": (") + Fixed(p.x, 4) + QLatin1Char(',') + Fixed(p.y, 4) + QLatin1Char(',')
            + Fixed(p.z, 4) + QLatin1Char(')'));
        if (n < Model3D.CategorieNummer.size())
            Form2->Label5->setText(LoadUIText(773) + QString::number(Model3D.CategorieNummer[n]));
    }
}

void TPlotGeometrie3D::PrintOn(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning("3D picture: the printer could not start");
        return;
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    const double panX = PanX3D, panY = PanY3D;
    PanX3D = CentredPanX3D;
    PanY3D = 0;
    Printing = true;
    DrawOn(painter, page.width(), int(std::lround(page.height() * (landscape ? 0.95 : 0.5))));
    Printing = false;
    painter.end();
    PanX3D = panX;
    PanY3D = panY;
    Rescale();
}

void TPlotGeometrie3D::CopyToClipboard()
{
    auto* data = new QMimeData;
    data->setImageData(Image);
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(Image.size());
    generator.setViewBox(QRect(QPoint(0, 0), Image.size()));
    {
        QPainter painter(&generator);
        DrawOn(painter, Image.width(), Image.height());
    }
    data->setData(QStringLiteral("image/svg+xml"), svg);
    QApplication::clipboard()->setMimeData(data);
}

void TPlotGeometrie3D::resizeEvent(QResizeEvent* e)
{
    TCalidrexForm::resizeEvent(e);
    LayoutPicture();
    if (SchermGeopend)
        Redraw();
}

bool TPlotGeometrie3D::eventFilter(QObject* o, QEvent* e)
{
    if (o == ScrollBox1->viewport() && e->type() == QEvent::Resize) {
        LayoutPicture();
        if (SchermGeopend)
            QTimer::singleShot(0, this, [this] { Redraw(); });
    }
    if (o != Image1)
        return false;
    auto* m = dynamic_cast<QMouseEvent*>(e);
    if (!m)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        MouseButtonDown3D = true;
        Dragging3D = !GevondenKnoop;
        DragStartX3D = int(m->position().x());
        DragStartY3D = int(m->position().y());
        break;
    case QEvent::MouseMove: {
        const int x = int(m->position().x()), y = int(m->position().y());
        if (NodeValuePositions.X.empty() || x < std::lround(0.1 * Image1->width()))
            break;
        if (MouseButtonDown3D && !GevondenKnoop) {
            PanX3D -= PanStepX3D * 0.025 * (DragStartX3D - x);
            PanY3D -= PanStepY3D * 0.025 * (DragStartY3D - y);
            Dragging3D = true;
            if (SchermGeopend)
                Redraw();
        } else {
            PickAt(x, y);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        MouseButtonDown3D = false;
        if (Dragging3D) {
            Dragging3D = false;
            if (SchermGeopend)
                Redraw();
        }
        break;
    case QEvent::MouseButtonDblClick:
        PictureDoubleClick();
        break;
    default:
        break;
    }
    return false;
}

void TPlotGeometrie3D::closeEvent(QCloseEvent* e)
{
    Model3D.Rasterlijnen = Rasterlijn;
    CloseInstance(CalidrexZichtBareKnopen);
    if (GraphWindowOpen())
        CloseGraphWindow();
    TCalidrexForm::closeEvent(e);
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
    Geometry3DHooks().VisibleNodesDialogOpen = [] { return CalidrexZichtBareKnopen != nullptr; };
}

// Nodes in the 3D picture window: the mouse on the picture (drag, pick, double
// click, release), the hint of the node under the mouse, and the two markers
// that find a node by its coordinates or by its number.

#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/GraphWindowHooks.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/GraphCurves.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// Fixed-point text with the given number of decimals and '.' as the decimal sign, whatever the
// locale.
QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Categories count from 1 into CategorieKleuren; 0 or a number past the list gives black. A TColor
// holds red in its low byte and blue in bits 16..23, so 0x0000FF gives pure red.
QColor CategoryColour(int category)
{
    const auto& colours = Model3D.CategorieKleuren;
    if (category < 1 || size_t(category) > colours.size())
        return QColor(Qt::black);
    const TColor c = colours[size_t(category - 1)];
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int CategoryOf(std::size_t n)
{
    // Nodes past the category list count as category 0.
    return n < Model3D.CategorieNummer.size() ? Model3D.CategorieNummer[n] : 0;
}

// The grid index (0-based) of node n in number order: i outermost, k fastest.
bool GridIndexOf(std::size_t n, std::size_t& i, std::size_t& j, std::size_t& k)
{
    // For example, with NY = 3 and NZ = 4, node 17 gives 16 / 12 = 1 for i, 16 / 4 % 3 = 1 for j
    // and 16 % 4 = 0 for k. Node 0, an empty grid or a number past NX·NY·NZ returns false and
    // leaves i, j and k as they were.
    const TData3D& m = Model3D;
    const std::size_t ny = std::size_t(std::max(0, m.NY)), nz = std::size_t(std::max(0, m.NZ));
    if (n < 1 || ny == 0 || nz == 0 || n > std::size_t(std::max(0, m.NX)) * ny * nz)
        return false;
    i = (n - 1) / (ny * nz);
    j = (n - 1) / nz % ny;
    k = (n - 1) % nz;
    return true;
}

bool Flag(const std::vector<std::vector<std::vector<bool>>>& f, std::size_t i, std::size_t j, std::size_t k)
{
    // Indices outside the nested vectors read as false.
    return i < f.size() && j < f[i].size() && k < f[i][j].size() && f[i][j][k];
}

// Method 1 marks the nodes on a material transition; their hint names the direction.
QString TransitionSuffix(std::size_t n)
{
    const TData3D& m = Model3D;
    // Adres is indexed from 1, so index 0 is skipped, and the boundary flags from 0, hence the −
    // 1. The first cell holding n decides, with X tried before Y and Y before Z. The whole grid is
    // searched for each hint.
    for (std::size_t i = 1; i < m.Adres.size(); ++i)
        for (std::size_t j = 1; j < m.Adres[i].size(); ++j)
            for (std::size_t k = 1; k < m.Adres[i][j].size(); ++k) {
                if (m.Adres[i][j][k] != n)
                    continue;
                const char* axis = Flag(m.RandKnoopXr, i - 1, j - 1, k - 1)   ? "X-"
                                   : Flag(m.RandKnoopYr, i - 1, j - 1, k - 1) ? "Y-"
                                   : Flag(m.RandKnoopZr, i - 1, j - 1, k - 1) ? "Z-"
                                                                              : nullptr;
                if (!axis)
                    return QString();
                return QStringLiteral(" - ") + LoadUIText(994) + QString::fromLatin1(axis) + LoadUIText(770);
            }
    return QString();
}

} // namespace

QString TPlotGeometrie3D::NodeHint(std::size_t n) const
{
    const VectorType& p = Model3D.Points[n];
    // The current tab picks the TN3D row; no current tab (−1) reads as row 0.
    const std::size_t row = std::size_t(std::max(0, TabSet1->currentIndex()));
    // A node without a temperature shows what the grid says of it, no 0 °C.
    if (TemperatureMode && row < Model3D.TN3D.size() && n < Model3D.TN3D[row].size()) {
        const double T = Model3D.TN3D[row][n];
        return LoadUIText(848) + QStringLiteral("= ") + Fixed(T, 3) + QStringLiteral(" °C  ") + LoadUIText(853)
            + QString::number(n) + QStringLiteral(" (") + Fixed(p.x, 4) + QLatin1Char(',') + Fixed(p.y, 4)
            + QLatin1Char(',') + Fixed(p.z, 4) + QLatin1Char(')');
    }
    const QString suffix = Method3D == 1 ? TransitionSuffix(n) : QString();
    // A transition hint leaves out the category number.
    const QString category = suffix.isEmpty() ? QString::number(CategoryOf(n)) : QString();
    QString hint = LoadUIText(853) + QString::number(n) + QStringLiteral("-->") + LoadUIText(765)
        + QStringLiteral(" (X=") + Fixed(p.x, 4) + QStringLiteral(", Y=") + Fixed(p.y, 4) + QStringLiteral(", Z=")
        + Fixed(p.z, 4) + QStringLiteral(") [m]");
    if (!category.isEmpty())
        hint += QStringLiteral(" - ") + LoadUIText(773) + category;
    return hint + suffix;
}

void TPlotGeometrie3D::PickAt(int X, int Y)
{
    Image1->unsetCursor();
    GevondenKnoop = false;
    KnoopNr = 0;
    // The first node whose stored position lies within 4 pixels (rounded Euclidean distance) is
    // picked. A node at (100,50) is found from (102,53), at 3.6 → 4, but not from (103,54), at
    // exactly 5.
    const int delta = 4; // DeltaRaster
    auto& P = NodeValuePositions;
    const int w = Image1->width(), h = Image1->height();
    const size_t count = std::min({size_t(Model3D.Vertices), P.X.size(), P.Y.size()});
    for (size_t k = 0; k < count && !GevondenKnoop; ++k) {
        // Positions outside the picture are clamped into it in place, so NodeValuePositions itself
        // is changed.
        P.X[k] = std::clamp(P.X[k], 0, w);
        P.Y[k] = std::clamp(P.Y[k], 0, h);
        if (std::lrint(std::hypot(P.X[k] - X, P.Y[k] - Y)) <= delta) {
            GevondenKnoop = true;
            // KnoopNr is the 0-based index; the node's number is KnoopNr + 1.
            KnoopNr = unsigned(k);
        }
    }
    if (ShowPickHint())
        Image1->setCursor(Qt::CrossCursor);
}

bool TPlotGeometrie3D::ShowPickHint()
{
    const size_t n = size_t(KnoopNr) + 1;
    // TekenenKnopen is read by the 0-based index, Points by the node number. A node that is not
    // drawn, or has no point, gives the general hint instead.
    const bool shown = GevondenKnoop && KnoopNr < Model3D.TekenenKnopen.size() && Model3D.TekenenKnopen[KnoopNr]
        && n < Model3D.Points.size();
    Hint = shown ? NodeHint(n) : LoadUIText(TemperatureMode ? 854 : 766);
    Image1->setToolTip(Hint);
    return shown;
}

void TPlotGeometrie3D::PictureDoubleClick()
{
    if (!GevondenKnoop)
        return;
    // Outside temperature mode a double click opens the category dialog of the picked node; in it,
    // the node's temperature graph.
    if (!TemperatureMode) {
        OpenMaterialCategoryDialog(this, size_t(KnoopNr) + 1, CategoryOf(size_t(KnoopNr) + 1));
        return;
    }
    OpenNodeGraph();
}

void TPlotGeometrie3D::OpenNodeGraph()
{
    const size_t n = size_t(KnoopNr) + 1;
    TemperatuurPerKnoop.clear();
    auto& history = NodeHistory3D().Points;
    history.clear();
    // The times of the tabs, those of the temperatures; a row without the node has no point.
    for (size_t i = 0; i < TabTimes.size() && i < Model3D.TN3D.size(); ++i) {
        const auto& row = Model3D.TN3D[i];
        if (n >= row.size())
            continue;
        TemperatuurPerKnoop.push_back({TabTimes[i], row[n]});
        history.push_back({TabTimes[i], row[n]});
    }
    // The graph kind is set before the window opens, and an open graph window is closed first, so
    // the new window starts from these points.
    GraphKind = 12;
    CloseGraphWindow();
    OpenGraphWindow(this);
    if (Form2 && n < Model3D.Points.size()) {
        const VectorType& p = Model3D.Points[n];
        Form2->Label4->setText(LoadUIText(936) + QString::number(n) + QStringLiteral("; ") + LoadUIText(937)
            + QStringLiteral(": (") + Fixed(p.x, 4) + QLatin1Char(',') + Fixed(p.y, 4) + QLatin1Char(',')
            + Fixed(p.z, 4) + QLatin1Char(')'));
        Form2->Label5->setText(LoadUIText(773) + QString::number(CategoryOf(n)));
        // The graph draws its title in this colour.
        QPalette palette = Form2->Label5->palette();
        palette.setColor(QPalette::WindowText, CategoryColour(CategoryOf(n)));
        Form2->Label5->setPalette(palette);
    }
}

void TPlotGeometrie3D::PictureMouseUp()
{
    MouseButtonDown3D = false;
    if (!Dragging3D)
        return;
    Dragging3D = false;
    // The face being edited shows its loaded part, which redraws this picture.
    if (Randvoorwaarden && Randvoorwaarden->TabControl1 && Randvoorwaarden->TabControl1->isVisible()
        && Randvoorwaarden->TabControl1->currentIndex() >= 0) {
        Randvoorwaarden->ControleBrandOpp(Randvoorwaarden->TabControl1->currentIndex());
        return;
    }
    if (SchermGeopend)
        Redraw();
}

void TPlotGeometrie3D::DragTo(int x, int y)
{
    // The pan moves by 0.025 of the pan step for each pixel between the press point and the mouse;
    // the press point stays fixed during the drag.
    PanX3D -= PanStepX3D * 0.025 * (DragStartX3D - x);
    PanY3D -= PanStepY3D * 0.025 * (DragStartY3D - y);
    Dragging3D = true;
    // Axes are drawn during the drag and then put back as they were.
    const bool axes = DrawAxes3D;
    DrawAxes3D = true;
    Image1->setCursor(Qt::SizeAllCursor);
    if (SchermGeopend)
        Redraw();
    DrawAxes3D = axes;
}

bool TPlotGeometrie3D::eventFilter(QObject* o, QEvent* e)
{
    if (o == ScrollBox1->viewport()) {
        if (e->type() == QEvent::Resize) {
            // The picture is laid out at once, but its redraw waits for the event loop so it runs
            // after the resize is done.
            LayoutPicture();
            if (SchermGeopend)
                QTimer::singleShot(0, this, [this] { Redraw(); });
        } else if (e->type() == QEvent::Wheel) {
            const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
            if (delta != 0)
                MouseWheel(delta < 0);
            // The wheel is consumed so the scroll area does not scroll; turning it down calls
            // MouseWheel(true).
            return true;
        }
        return false;
    }
    if (o != Image1)
        return false;
    auto* m = dynamic_cast<QMouseEvent*>(e);
    if (!m)
        return false;
    const int x = int(m->position().x()), y = int(m->position().y());
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        MouseButtonDown3D = true;
        // A press on a picked node does not start a drag.
        Dragging3D = !GevondenKnoop;
        DragStartX3D = x;
        DragStartY3D = y;
        break;
    case QEvent::MouseMove:
        // The wheel acts on the eye angle; another window, or a field being
        // typed in, keeps the keyboard.
        if (QWidget* focus = QApplication::focusWidget();
            focus && isAncestorOf(focus) && !qobject_cast<QLineEdit*>(focus))
            TrackBar12->setFocus();
        // There are no picks or drags before node positions exist, or in the leftmost tenth of the
        // picture.
        if (NodeValuePositions.X.empty() || x < std::lrint(0.1 * Image1->width()))
            break;
        if (MouseButtonDown3D && !GevondenKnoop)
            DragTo(x, y);
        else
            PickAt(x, y);
        break;
    case QEvent::MouseButtonRelease:
        PictureMouseUp();
        break;
    case QEvent::MouseButtonDblClick:
        PictureDoubleClick();
        break;
    default:
        break;
    }
    // Mouse events also go on to the label itself.
    return false;
}

// ---------------------------------------------------------------------------
// Markers

std::uint32_t TPlotGeometrie3D::NodeAtDistances(double X, double Y, double Z) const
{
    TData3D& m = Model3D;
    const auto& c = m.RasterCoordinaten;
    const int NX = m.NX, NY = m.NY, NZ = m.NZ;
    auto at = [&](int i, int j, int k) -> const VectorType* {
        if (i < 0 || j < 0 || k < 0 || size_t(i) >= c.size() || size_t(j) >= c[size_t(i)].size()
            || size_t(k) >= c[size_t(i)][size_t(j)].size())
            return nullptr;
        return &c[size_t(i)][size_t(j)][size_t(k)];
    };
    // Distance to the next node along an axis, or to the previous one at the end.
    auto spacing = [&](int i, int j, int k, int axis, int count) {
        const int index = axis == 0 ? i : axis == 1 ? j : k;
        // The last node on an axis takes its distance from the previous node instead.
        const int step = index + 1 < count ? 1 : -1;
        const VectorType* a = at(i, j, k);
        const VectorType* b = at(i + (axis == 0) * step, j + (axis == 1) * step, k + (axis == 2) * step);
        if (!a || !b)
            return 0.0;
        return std::abs(axis == 0 ? b->x - a->x : axis == 1 ? b->y - a->y : b->z - a->z);
    };
    bool fx = false, fy = false, fz = false;
    double sX = 0;
    std::uint32_t n = 0;
    for (int i = 0; i < NX; ++i) {
        double sY = 0;
        for (int j = 0; j < NY; ++j) {
            double sZ = 0;
            for (int k = 0; k < NZ; ++k) {
                ++n;
                // A place typed as a node's (or the body's end) is on it,
                // whatever the rounding of the sums.
                fx = fx || X <= sX || SamePlace3D(X, sX);
                // Y and Z only count once X has been reached, and each flag stays set once it is
                // set.
                fy = fy || (fx && (Y <= sY || SamePlace3D(Y, sY)));
                fz = fz || (fx && fy && (Z <= sZ || SamePlace3D(Z, sZ)));
                if (fx && fy && fz)
                    return n;
                m.DeltaZ = spacing(i, j, k, 2, NZ);
                sZ += m.DeltaZ;
            }
            m.DeltaY = spacing(i, j, std::max(0, NZ - 1), 1, NY);
            sY += m.DeltaY;
        }
        m.DeltaX = spacing(i, std::max(0, NY - 1), std::max(0, NZ - 1), 0, NX);
        sX += m.DeltaX;
    }
    return 1;
}

void TPlotGeometrie3D::BitBtn7Click()
{
    const double X = StrToReal(Edit[11]->text()), Y = StrToReal(Edit[12]->text()), Z = StrToReal(Edit[13]->text());
    if (MDIAppForm) {
        MDIAppForm->XRoosterPt = X;
        MDIAppForm->YRoosterPt = Y;
        MDIAppForm->ZRoosterPt = Z;
    }
    const std::uint32_t n = NodeAtDistances(X, Y, Z);
    Edit[14]->setText(QString::number(n));
    if (MDIAppForm)
        MDIAppForm->MarkerRastPt = n;
    MarkNode(n);
    if (TemperatureMode) {
        GevondenKnoop = true;
        // In temperature mode the marked node also becomes the picked one (0-based KnoopNr) and
        // its graph opens.
        KnoopNr = n - 1;
        OpenNodeGraph();
    }
}

void TPlotGeometrie3D::BitBtn9Click()
{
    bool ok = false;
    const qint64 typed = Edit[14]->text().trimmed().toLongLong(&ok);
    // Text that is not a number counts as 0 and marks nothing.
    const qint64 n = ok ? typed : 0;
    TData3D& m = Model3D;
    const qint64 count = qint64(std::max(0, m.NX)) * std::max(0, m.NY) * std::max(0, m.NZ);
    if (n < 1 || n > count)
        return; // nothing to mark; the coordinate fields keep their values
    // Sized to NX × NY × NZ first so the indexing below stays inside the vectors; entries added
    // here are default values.
    m.RasterCoordinaten.resize(size_t(m.NX));
    for (auto& plane : m.RasterCoordinaten) {
        plane.resize(size_t(m.NY));
        for (auto& line : plane)
            line.resize(size_t(m.NZ));
    }
    size_t i = 0, j = 0, k = 0;
    // Its result is not checked, since n was range-checked above.
    GridIndexOf(size_t(n), i, j, k);
    const VectorType& p = m.RasterCoordinaten[i][j][k];
    Edit[11]->setText(Fixed(p.x, 3));
    Edit[12]->setText(Fixed(p.y, 3));
    Edit[13]->setText(Fixed(p.z, 3));
    if (MDIAppForm)
        MDIAppForm->MarkerRastPt = std::uint32_t(n);
    // Drawn only while the picture is open; the coordinate fields are filled either way.
    if (SchermGeopend)
        MarkNode(std::uint32_t(n));
}

void TPlotGeometrie3D::MarkNode(std::uint32_t n)
{
    Label15->setText(QStringLiteral("nr ") + QString::number(n));
    Label15->show();
    TData3D& m = Model3D;
    // The picture is redrawn with every node in the selection and without outline-only, so the
    // marked node has a drawn position; then both options are restored.
    const bool outline = m.AlleenBuitenOmtrek, selection = m.SelectieKnopen;
    m.AlleenBuitenOmtrek = false;
    m.SelectieKnopen = true;
    Redraw();
    m.AlleenBuitenOmtrek = outline;
    m.SelectieKnopen = selection;
    const qint64 count = qint64(std::max(0, m.NX)) * std::max(0, m.NY) * std::max(0, m.NZ);
    const auto& P = NodeValuePositions;
    // The range check comes after the redraw because the redraw fills NodeValuePositions.
    if (n < 1 || n > count || n > P.X.size() || n > P.Y.size())
        return;
    {
        QPainter painter(&Image);
        painter.setPen(QPen(Qt::blue, 2, Qt::SolidLine));
        painter.setBrush(Qt::blue);
        const int X = P.X[n - 1], Y = P.Y[n - 1];
        // A filled blue square of 9 × 9 pixels centred on the node's position, index n − 1.
        painter.drawRect(QRect(QPoint(X - 4, Y - 4), QPoint(X + 4, Y + 4)));
    }
    Image1->setPixmap(QPixmap::fromImage(Image));
}

// The graph window's commands (copy, print, axis dialogs, display options, the
// choice of result graph), its decorations (titles, legend box, information
// box, plane numbers), the input curves and the rendering of a graph to an image.

#include "charts/Calidrexgrafisch.h"
#include "charts/LabelPlacement.h"

#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/CalidrexAxisPrptsDlg.h"
#include "charts/Calidrexsgr_sprint.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "controls/PushBtn.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace {

// Title colour for graphs drawn in colour; XYPlotDrawEnd and XYPlot2DrawEnd use black instead
// while AllLinesBlack is set.
const QColor Navy(0x00, 0x00, 0x80);

// Text number looked up through T() for the error shown when copying the plot to the clipboard
// fails.
constexpr int TextCopyFailed = 1590;

} // namespace

// ---- commands ------------------------------------------------------------------

void TForm2::SpeedButton3Click()
{
    // The clipboard format follows ClipboardAsMetafile, which CheckBox3Click sets; a failed copy
    // shows the error and returns before the beep.
    const bool copied = ClipboardAsMetafile ? VisiblePlot()->CopyToClipboardMetafile()
                                            : VisiblePlot()->CopyToClipboardBitmap();
    if (!copied) {
        LocalizedMessageDlg(T(TextCopyFailed), mtError, mbOK);
        return;
    }
    // The beep tells that the figure is on the clipboard.
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Default);
}

void TForm2::SpeedButton5Click()
{
    PrintXYPlot(VisiblePlot());
}

void TForm2::Xas1Click()
{
    EditAxisLimits(VisiblePlot());
}

void TForm2::Eigenschappenassen1Click()
{
    EditAxisProperties(VisiblePlot());
    // After the axis properties dialog, both plots get automatic left-axis limits again, whatever
    // the dialog set for them.
    AutoScaleLeftAxes();
}

void TForm2::AutoScaleLeftAxes()
{
    // Both plots, so switching between XYPlot and XYPlot2 shows the same scaling; the minimum is
    // set from whatever AutoMax reports after the maximum was made automatic.
    for (Tsp_XYPlot* p : {XYPlot, XYPlot2}) {
        p->LeftAxis()->SetAutoMax(true);
        p->LeftAxis()->SetAutoMin(p->LeftAxis()->AutoMax());
    }
}

void TForm2::Allelijneninzwart1Click()
{
    // Curves from index 1 on are emptied so Afbeelden rebuilds them in the new colours;
    // GraphLines[0] is left as it is.
    for (size_t k = 1; k < GraphLines.size(); ++k)
        GraphLines[k]->Clear();
    AllLinesBlack = !AllLinesBlack;
    Allelijneninzwart1->setChecked(AllLinesBlack);
    // The tab and the equivalent-load view are read before Afbeelden so they can be put back after
    // it redraws.
    const int tab = SelectedTab();
    const bool equivalentLoad = GraphKind == 1 && EquivalentLoadView;
    Afbeelden();
    // The same view and tab again, in the new colours.
    if (equivalentLoad) {
        PushBtn1->SetState(true);
        EquivalentLoadView = GraphPerOutputTime = true;
        RebuildOutputTabs(false);
    }
    // The signal is blocked while the old tab is restored, so the change handler does not run
    // here; the single redraw follows below.
    if (tab >= 0 && tab < TabControl1->count()) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(tab);
    }
    // Kinds 1 and 2 redraw through the tab change handler, which draws the curves of the selected
    // tab; every other kind redraws through TekenLijn.
    if (GraphKind == 1 || GraphKind == 2)
        TabControl1Change();
    else
        TekenLijn();
    ShowDisplayOptions();
}

void TForm2::SpeedButton1Click()
{
    Allelijneninzwart1Click();
    AutoScaleLeftAxes();
}

void TForm2::ApplyDisplayOptions()
{
    // Both plots, so a graph chosen later shows the same options.
    for (Tsp_XYPlot* p : {XYPlot, XYPlot2})
        for (int i = 0; i < p->SeriesCount(); ++i)
            if (auto* s = qobject_cast<Tsp_XYLine*>(p->GetSeriesPtr(i))) {
                // Only Tsp_XYLine series have point and line attributes; other series kinds are
                // left unchanged.
                s->PointAttr().SetVisible(Toonpunten1->isChecked());
                s->LineAttr().SetVisible(Toonlijnen1->isChecked());
            }
    // The read-off point is no marker of a curve: it stays while its legend names it.
    if (ReadOffPointDrawn())
        sp_XYLine2->PointAttr().SetVisible(true);
}

void TForm2::Toonpunten1Click()
{
    ApplyDisplayOptions();
    ShowDisplayOptions();
}

void TForm2::Toonlijnen1Click()
{
    ApplyDisplayOptions();
    ShowDisplayOptions();
}

void TForm2::SpeedButton6Click()
{
    // Points toggle; if that leaves both points and lines off, lines come back on. Example: points
    // on, lines off, click: points go off, so lines are switched on.
    Toonpunten1->setChecked(!Toonpunten1->isChecked());
    // At least one of points and lines stays on.
    if (!Toonpunten1->isChecked() && !Toonlijnen1->isChecked())
        Toonlijnen1->setChecked(true);
    ApplyDisplayOptions();
    AutoScaleLeftAxes();
    ShowDisplayOptions();
}

void TForm2::SpeedButton7Click()
{
    Toonlijnen1->setChecked(!Toonlijnen1->isChecked());
    if (!Toonpunten1->isChecked() && !Toonlijnen1->isChecked())
        Toonpunten1->setChecked(true);
    ApplyDisplayOptions();
    AutoScaleLeftAxes();
    ShowDisplayOptions();
}

void TForm2::ShowDisplayOptions()
{
    QString s;
    // Joins the parts with "; ", the first one alone; when nothing differs from the default the
    // label is cleared.
    const auto add = [&s](const QString& part) { s = s.isEmpty() ? part : s + QStringLiteral("; ") + part; };
    if (AllLinesBlack)
        add(T(1220));
    if (!Toonpunten1->isChecked())
        add(T(1221));
    if (!Toonlijnen1->isChecked())
        add(T(1222));
    Label16->setText(s);
    Label16->adjustSize();
}

void TForm2::CheckBox1Click()
{
    // Before the picture has been made (PlaatjeGemaakt false) the click changes nothing,
    // DrawLegend included.
    if (!PlaatjeGemaakt)
        return;
    DrawLegend = CheckBox1->isChecked();
    TekenLijn();
}

void TForm2::CheckBox3Click()
{
    // The choice is written to the settings at once, so it holds for later sessions.
    ClipboardAsMetafile = CheckBox3->isChecked();
    WriteVectorClipboardSetting();
}

void TForm2::RadioGroup1Click()
{
    // A hidden radio group takes no clicks into account; the curves are not cleared then.
    if (!RadioGroup1->isVisibleTo(this))
        return;
    for (size_t k = 1; k < GraphLines.size(); ++k)
        GraphLines[k]->Clear();
    // The read-off fields follow in the set-up.
    switch (RadioItems->checkedId()) {
    case 0:
        GraphKind = 1;
        break;
    case 1:
        GraphKind = 2;
        break;
    case 2:
        GraphKind = 13;
        break;
    default:
        return;
    }
    Afbeelden();
}

// ---- input curves ----------------------------------------------------------------

void TForm2::DrawInputCurve()
{
    TInputCurve c;
    // The curve source follows GraphKind: 3 gas temperature of the side shown, 4 radiation, 12 the
    // 3D node history, any other kind the property table of CurrentLayer.
    switch (GraphKind) {
    case 3: {
        XYPlot->LeftAxis()->SetTicksCount(10);
        const int side = GraphSideShown();
        // The side is bounds-checked before BoundaryConditions is read; with a double sine the
        // line colour marks the tab: 0 red, 1 blue, the sum black.
        const bool doubleSine = side >= 0 && side < int(BoundaryConditions.size())
                             && BoundaryConditions[size_t(side)].TEMPVERLOOP == CurveSine && DoubleSineCurve;
        c = GasTemperatureCurve(side, SelectedTab());
        if (doubleSine) {
            const int tab = SelectedTab();
            const QColor colour = tab == 0 ? QColor(Qt::red) : tab == 1 ? QColor(Qt::blue) : QColor(Qt::black);
            sp_XYLine1->LineAttr().SetColor(colour);
            sp_XYLine1->PointAttr().SetBorderColor(colour);
        }
        break;
    }
    case 4:
        c = RadiationCurve(GraphSideShown());
        break;
    case 12:
        c = NodeHistoryCurve();
        break;
    default:
        c = PropertyCurve(GraphKind, CurrentLayer);
        break;
    }
    // Cleared before the Drawn check, so a curve that cannot be drawn leaves an empty line instead
    // of the previous curve.
    sp_XYLine1->Clear();
    if (!c.Drawn)
        return;
    // The axes take the curve's own limits, so the curve fills the field.
    XYPlot->BottomAxis()->SetMinMax(c.XMin, c.XMax);
    XYPlot->LeftAxis()->SetMinMax(c.YMin, c.YMax);
    for (const TCurvePoint& p : c.Points)
        sp_XYLine1->AddXY(p.X, p.Y);
}

// ---- decorations -------------------------------------------------------------------

void TForm2::DrawTitle(Tsp_XYPlot* Plot, const QString& Text, bool Centred, const QColor& Colour)
{
    QPainter* c = Plot->DrawingCanvas();
    if (!c || Text.isEmpty())
        return;
    c->save();
    QFont f = Plot->PlotFont();
    // Ten points at 96 pixels per inch: 10 * 96 / 72 = 13.33, rounded to 13 pixels.
    f.setPixelSize(int(std::lround(10 * 96 / 72.0)));
    f.setBold(true);
    c->setFont(f);
    c->setPen(Colour);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(Text);
    // Centred titles sit midway across the drawing and vertically in the top axis margin; others
    // start at a tenth of the drawing width, 1 pixel from the top. Example: width 600, text 200
    // wide, centred: x = 200.
    const int x = Centred ? (Plot->DrawingWidth() - w) / 2 : int(std::lround(0.1 * Plot->DrawingWidth()));
    const int y = Centred ? (Plot->TopAxis()->Margin() - fm.height()) / 2 : 1;
    // The rectangle is 4 pixels wider than the measured text so the last glyph is not clipped.
    c->drawText(QRect(x, y, w + 4, fm.height()), Qt::AlignLeft | Qt::AlignTop, Text);
    c->restore();
}

void TForm2::XYPlotDrawEnd()
{
    // Kind 2 is drawn on XYPlot2 and decorated by XYPlot2DrawEnd instead.
    if (GraphKind == 2)
        return;
    const int t = SelectedTab();
    // A tab below OutputTimeCount shows one output time; the legend and info box sizes below
    // depend on that.
    const bool single = t >= 0 && t < Shape.OutputTimeCount;
    // Stale results: no box, legend or plane numbers of the old ones beside the notice.
    const bool stale = (GraphKind == 1 || GraphKind == 13) && !ResultsAvailable();
    if (GraphKind == 1 && EquivalentLoadView && single && DrawLegend && !stale)
        DrawInfoBox(XYPlot, 9, Qt::black, TekstArray);
    // Kind 12 takes the text colour of Label5, so its title matches the window's own text.
    const QColor colour = GraphKind == 12 ? Label5->palette().color(QPalette::WindowText)
                        : AllLinesBlack   ? QColor(Qt::black)
                                          : Navy;
    DrawTitle(XYPlot, Title(), false, colour);
    if (stale)
        return;
    if (GraphKind == 1) {
        // One output time shows 2 legend entries, or 4 in the equivalent-load view; otherwise
        // OutputTimeCount + 4, e.g. 5 output times give up to 9 entries.
        DrawLegendBox(XYPlot, single ? (EquivalentLoadView ? 4 : 2) : Shape.OutputTimeCount + 4, false);
        DrawPlaneNumbers(XYPlot);
    } else if (GraphKind == 13) {
        DrawLegendBox(XYPlot, 4, false);
    }
}

void TForm2::XYPlot2DrawEnd()
{
    if (GraphKind != 2)
        return;
    DrawTitle(XYPlot2, Title(), true, AllLinesBlack ? QColor(Qt::black) : Navy);
    if (!ResultsAvailable())
        return;
    // A tab below LayerCount + 1 shows one curve and a legend of one entry; otherwise up to
    // LayerCount + 2 entries, in tall cells.
    const bool single = SelectedTab() >= 0 && SelectedTab() < Shape.LayerCount + 1;
    DrawLegendBox(XYPlot2, single ? 1 : Shape.LayerCount + 2, true);
}

void TForm2::DrawLegendBox(Tsp_XYPlot* Plot, int Count, bool TallCells)
{
    QPainter* c = Plot->DrawingCanvas();
    if (!DrawLegend || !c)
        return;
    c->save();
    c->setFont(Plot->PlotFont());
    const QFontMetrics fm(c->font());
    std::vector<Tsp_DataSeries*> entries;
    int W = 0;
    // Only the first Count series are candidates; inactive ones and those with an empty legend are
    // skipped, and W becomes the widest legend text.
    for (int i = 0; i < std::min(Count, Plot->SeriesCount()); ++i) {
        Tsp_DataSeries* s = Plot->GetSeriesPtr(i);
        const int w = fm.horizontalAdvance(s->Legend());
        if (s->Active() && w > 0) {
            entries.push_back(s);
            W = std::max(W, w);
        }
    }
    const QRect field = Plot->FieldRect();
    // h is the text height, d the row pitch and m the marker cell width. Example: h = 14 gives d =
    // 16 and m = 8 + 16 + 1 = 25.
    const int h = fm.height(), d = h + 2, m = d / 2 + d + 1;
    const int right0 = field.x() + field.width() - 6, top0 = field.y() + 6;
    // Example: W = 80 and three entries give a box 112 wide and 48 high.
    const int width = W + m + 7, height = int(entries.size()) * d;
    // With no entries, or a box that would stick out of the field by more than 2 pixels, nothing
    // is drawn; the painter state saved above is restored first.
    if (entries.empty() || right0 - width < field.x() - 2 || top0 + height > field.y() + field.height() - 2) {
        c->restore();
        return;
    }
    // In the field's top right corner; where the box would cover a curve there,
    // in the first other corner that leaves every curve free.
    const QRect box = ClearLegendCorner(QSize(width, height), field, 6, CurvesInPixels(Plot));
    // The corner ClearLegendCorner returns decides the box position; width and height stay as
    // measured above.
    const int left = box.left(), top = box.top(), right = left + width, bottom = top + height;
    c->setBrush(Qt::white);
    c->setPen(QPen(Qt::black, 1));
    // With a 1-pixel pen, QPainter's outline is one pixel larger than the rectangle given, hence
    // the - 1 to keep the frame within width and height.
    c->drawRect(left, top, right - left - 1, bottom - top - 1);
    // TallCells gives each marker the full row pitch d instead of the text height h; each entry
    // moves down by d.
    QRect cell(left + 1, top + 1, m, TallCells ? d : h);
    for (Tsp_DataSeries* s : entries) {
        s->DrawLegendMarker(*c, cell);
        c->setBrush(Qt::NoBrush);
        c->setPen(Qt::black);
        c->drawText(QRect(cell.right() + 3, cell.top(), W + 2, h), Qt::AlignLeft | Qt::AlignTop, s->Legend());
        cell.translate(0, d);
    }
    c->restore();
}

std::vector<std::vector<QPoint>> TForm2::CurvesInPixels(Tsp_XYPlot* Plot)
{
    std::vector<std::vector<QPoint>> curves;
    for (int i = 0; i < Plot->SeriesCount(); ++i) {
        auto* s = dynamic_cast<Tsp_XYLine*>(Plot->GetSeriesPtr(i));
        if (!s || !s->Active() || s->Count() == 0)
            continue;
        // Each series is converted with the axes it is plotted against, top or bottom and right or
        // left.
        const Tsp_Axis* xa = s->XAxis() == dsxTop ? Plot->TopAxis() : Plot->BottomAxis();
        const Tsp_Axis* ya = s->YAxis() == dsyRight ? Plot->RightAxis() : Plot->LeftAxis();
        if (!xa || !ya)
            continue;
        // Lines count only when visible and drawn with a pen style; a series showing neither lines
        // nor markers is skipped.
        const bool lines = s->LineAttr().Visible() && s->LineAttr().Style() != Qt::NoPen;
        if (!lines && !s->PointAttr().Visible())
            continue;
        std::vector<QPoint> points;
        for (int k = 0; k < s->Count(); ++k) {
            const QPoint p(xa->V2P(s->GetX(k)), ya->V2P(s->GetY(k)));
            if (lines)
                points.push_back(p);
            else
                curves.push_back({p}); // markers alone: each point on its own
        }
        if (!points.empty())
            curves.push_back(std::move(points));
    }
    return curves;
}

void TForm2::DrawInfoBox(Tsp_XYPlot* Plot, int Count, const QColor& Colour, const QStringList& Lines)
{
    QPainter* c = Plot->DrawingCanvas();
    if (!c)
        return;
    // The info box starts this far below the top of the field: 11% of the drawing width.
    const int a = int(std::lround(0.11 * Plot->DrawingWidth()));
    c->save();
    QFont f(QStringLiteral("Courier New"));
    // Seven points at 96 pixels per inch: 7 * 96 / 72 = 9.33, rounded to 9 pixels.
    f.setPixelSize(int(std::lround(7 * 96 / 72.0)));
    c->setFont(f);
    const QFontMetrics fm(f);
    QStringList shown;
    int W = 0;
    // Only the first Count lines are candidates; lines of zero width are skipped, and W becomes
    // the widest.
    for (int i = 0; i < std::min(Count, int(Lines.size())); ++i)
        if (fm.horizontalAdvance(Lines[i]) > 0) {
            shown << Lines[i];
            W = std::max(W, fm.horizontalAdvance(Lines[i]));
        }
    const QRect field = Plot->FieldRect();
    const int h = fm.height(), d = h + 2;
    const int pw = Plot->DrawingWidth();
    // The box ends 20 pixels from the drawing's right edge and is W + d / 2 + 8 wide.
    const int left = pw - (W + d / 2 + 8) - 20, top = field.y() + a, right = pw - 20;
    const int bottom = top + int(shown.size()) * d + 2;
    // No lines, or a box outside the field by more than 2 pixels: nothing drawn, painter state
    // restored.
    if (shown.isEmpty() || left < field.x() - 2 || bottom > field.y() + field.height() - 2) {
        c->restore();
        return;
    }
    c->setBrush(Qt::white);
    c->setPen(QPen(Qt::black, 1));
    c->drawRect(left, top, right - left - 1, bottom - top - 1);
    c->setBrush(Qt::NoBrush);
    c->setPen(Colour);
    for (int k = 0; k < shown.size(); ++k)
        c->drawText(QRect(left + 3, top + 1 + k * d, W + 4, h), Qt::AlignLeft | Qt::AlignTop, shown[k]);
    c->restore();
}

QFont TForm2::PlaneNumberFont(const Tsp_XYPlot* Plot)
{
    // The same font serves PlaneNumberBoxes for measuring and DrawPlaneNumbers for drawing, so the
    // placed boxes fit the drawn numbers.
    QFont f = Plot->PlotFont();
    f.setBold(true);
    return f;
}

std::vector<QRect> TForm2::PlaneNumberBoxes(const Tsp_XYPlot* Plot) const
{
    // On the line of the value 0, or inside the field where that line is not,
    // never over the tick labels or over each other.
    const QFontMetrics fm(PlaneNumberFont(Plot));
    std::vector<int> anchors;
    std::vector<QSize> sizes;
    // Planes 1 to LayerCount + 1, stopping early if PlanePlace is shorter; each is anchored at its
    // place on the bottom axis, and its box is 2 pixels wider than its number.
    for (int v = 1; v <= Shape.LayerCount + 1 && v < int(Shape.PlanePlace.size()); ++v) {
        anchors.push_back(Plot->BottomAxis()->V2P(Shape.PlanePlace[size_t(v)]));
        sizes.emplace_back(fm.horizontalAdvance(QString::number(v)) + 2, fm.height());
    }
    // The pixel row of the value 0 on the left axis is the line the numbers are placed along.
    return PlaceLabelsAlongLine(anchors, sizes, Plot->LeftAxis()->V2P(0), Plot->FieldRect());
}

void TForm2::DrawPlaneNumbers(Tsp_XYPlot* Plot)
{
    QPainter* c = Plot->DrawingCanvas();
    if (!c)
        return;
    c->save();
    c->setFont(PlaneNumberFont(Plot));
    c->setPen(AllLinesBlack ? QColor(Qt::black) : QColor(Qt::red));
    const std::vector<QRect> boxes = PlaneNumberBoxes(Plot);
    // Box k carries plane number k + 1; an empty box is a number that was not placed and is
    // skipped.
    for (std::size_t k = 0; k < boxes.size(); ++k)
        if (!boxes[k].isEmpty())
            c->drawText(boxes[k], Qt::AlignLeft | Qt::AlignTop, QString::number(k + 1));
    c->restore();
}

// ---- figures -------------------------------------------------------------------------

QImage RenderGraphImage(int Kind, int Width, int Height, int Tab, bool Stresses, double Scale)
{
    // Zero or negative sizes give an empty image; !(Scale > 0) also rejects a NaN scale.
    if (Width <= 0 || Height <= 0 || !(Scale > 0))
        return {};
    const bool results = Kind == 1 || Kind == 2 || Kind == 13;
    // Result graphs (kinds 1, 2 and 13) need results that are up to date, else an empty image.
    if (results && !ResultsUpToDate)
        return {};
    // GraphKind and the two flags are global state the temporary form draws from; they are saved
    // here and restored once it is gone.
    const int oldKind = GraphKind;
    const bool oldOfResults = GraphOfResults, oldPerTime = GraphPerOutputTime;
    GraphKind = Kind;
    GraphOfResults = false;
    TForm2* const open = Form2;
    QImage image;
    {
        // The form lives in this block so it is destroyed before the globals are restored below.
        TForm2 form;
        // The window's own creation must not replace the open one.
        Form2 = open;
        // The stresses view is switched on only for kind 1 and only when the form's SpouwAanwezig
        // is false.
        if (Stresses && Kind == 1 && !form.SpouwAanwezig) {
            form.PushBtn2->SetState(true);
            form.PushBtn2PushBtnChanged(true);
        }
        if (Tab >= 0 && Tab < form.TabControl1->count())
            form.TabControl1->setCurrentIndex(Tab);
        Tsp_XYPlot* plot = form.VisiblePlot();
        // Drawn at the size divided by the scale on a scaled painter, so texts
        // and lines grow with the figure.
        const int w = std::max(1, int(std::lround(Width / Scale)));
        const int h = std::max(1, int(std::lround(Height / Scale)));
        plot->resize(w, h);
        image = QImage(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        // The factors use the rounded w and h, so the drawing fills the image exactly.
        p.scale(double(Width) / w, double(Height) / h);
        plot->DrawPlot(&p, w, h);
    }
    // Form2 is set to the open window again after the temporary form's destruction, as it was
    // after its creation.
    Form2 = open;
    GraphKind = oldKind;
    GraphOfResults = oldOfResults;
    GraphPerOutputTime = oldPerTime;
    return image;
}

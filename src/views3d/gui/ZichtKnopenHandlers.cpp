// The plot-options dialog: what its controls do.
#include "views3d/gui/CalidrexZichtKnopen.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile3D.h"
#include "app/JobView3D.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "views3d/PlotOptions3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>

#include <optional>

namespace {

// Used both to show a limit and to test whether a cell still shows it, so the two always agree,
// e.g. 2.5 becomes "2.500".
QString Decimals3(double value)
{
    return QString::number(value, 'f', 3);
}

// A section cell shows its limit with three decimals and keeps the limit itself.
void SetLimitCell(QTableWidgetItem* cell, double value)
{
    cell->setText(Decimals3(value));
    cell->setData(Qt::UserRole, value);
}

// The limit a cell holds: the one it was given while it still shows it, else the one typed.
double LimitInCell(const QTableWidgetItem* cell)
{
    const QVariant given = cell->data(Qt::UserRole);
    // A cell given 1.23456 shows "1.235". While that text is unchanged, the exact 1.23456 comes
    // back; after typing "1.2", the typed value is parsed.
    if (given.isValid() && cell->text() == Decimals3(given.toDouble()))
        return given.toDouble();
    return StrToReal(cell->text());
}

QString ColourStyle(TColor c, bool text)
{
    // The low byte of the colour is the red part, the next byte green and the third blue: 0x0000FF
    // gives rgb(255, 0, 0).
    return QStringLiteral("%1 { %2: rgb(%3, %4, %5); }")
        .arg(text ? QStringLiteral("QLabel") : QStringLiteral("QFrame"),
             text ? QStringLiteral("color") : QStringLiteral("background-color"))
        .arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

void RedrawPicture()
{
    if (PlotGeometrie3D)
        Plotten3DUitvoeren();
}

} // namespace

// ---- visible nodes and categories

bool TCalidrexZichtBareKnopen::ApplyVisibleNodes()
{
    // When the list fails to parse, the function returns before the model or the job is touched.
    bool failed = false;
    int last = -1;
    TNGelijk numbers;
    ParseNodeList(Edit1->text(), failed, last, numbers);
    if (failed)
        return false; // the previous selection stays, and the job as it was
    // Destructors run in reverse order: the busy cursor ends first, and only then does the job get
    // checked for changed setups, after the redraw.
    const TJobSetupApplied applied(*this);
    const TBusyCursor busy;
    if (TemperatureMode)
        Model3D.Rasterlijnen = false;
    ShowListedNodes3D(numbers, last);
    Model3D.KeuzePlotVlak = -1;
    // Every category is marked as drawn; a negative count gives an empty list.
    Model3D.TekenenCategorie.assign(size_t(std::max(Model3D.NCategorien, 0)), true);
    Model3D.SelectieKnopen = true;
    Model3D.VlakBuitenOmtrek = false;
    RedrawPicture();
    return true;
}

void TCalidrexZichtBareKnopen::BitBtn1Click()
{
    if (ApplyVisibleNodes())
        QApplication::processEvents();
}

bool TCalidrexZichtBareKnopen::ApplyVisibleCategories()
{
    bool failed = false;
    int last = -1;
    TNGelijk numbers;
    // With exactly one category, the edit's text is ignored and "1" is parsed instead.
    ParseCategoryList(Model3D.NCategorien == 1 ? QStringLiteral("1") : Edit2->text(), failed, last, numbers);
    if (failed)
        return false; // the previous selection stays, and the job as it was
    const TJobSetupApplied applied(*this);
    const TBusyCursor busy;
    Model3D.SelectieKnopen = false;
    if (TemperatureMode)
        Model3D.Rasterlijnen = false;
    ShowListedCategories3D(numbers, last);
    Model3D.KeuzePlotVlak = -1;
    if (TemperatureMode)
        Model3D.AlleenBuitenOmtrek = true;
    RedrawPicture();
    return true;
}

void TCalidrexZichtBareKnopen::BitBtn4Click()
{
    ApplyVisibleCategories();
}

void TCalidrexZichtBareKnopen::ShowSpinCategory()
{
    const auto& colours = Model3D.CategorieKleuren;
    // An index with no colour shows colour 0.
    const TColor c = size_t(SpinButtonIndex) < colours.size() ? colours[size_t(SpinButtonIndex)] : 0;
    Shape1->setStyleSheet(ColourStyle(c, false));
    Label17->setStyleSheet(ColourStyle(c, true));
    Label17->setText(QString::number(SpinButtonIndex + 1));
}

void TCalidrexZichtBareKnopen::SpinButtonStep(int step)
{
    std::optional<TJobSetupApplied> applied;
    // A step of 0 only refreshes the display and category choice, without noting a change to the
    // job.
    if (step != 0)
        applied.emplace(*this); // a category chosen with the arrows
    // The count is at least 1, so the clamp's upper bound never falls below 0. With 4 categories,
    // index 3 stepped by +1 stays at 3.
    const int count = std::max(Model3D.NCategorien, 1);
    SpinButtonIndex = std::clamp(SpinButtonIndex + step, 0, count - 1);
    ShowSpinCategory();
    TData3D& m = Model3D;
    // Only the chosen category is drawn.
    m.TekenenCategorie.assign(size_t(std::max(m.NCategorien, 0)), false);
    if (size_t(SpinButtonIndex) < m.TekenenCategorie.size())
        m.TekenenCategorie[size_t(SpinButtonIndex)] = true;
    m.KeuzePlotVlak = -1;
    m.SelectieKnopen = false;
    if (TemperatureMode)
        m.Rasterlijnen = m.AlleenBuitenOmtrek = false;
    // The redraw is skipped while the job has failed.
    if (!JobFailed)
        RedrawPicture();
}

// ---- section planes

void TCalidrexZichtBareKnopen::ShowSectionLimits()
{
    const int axis = ComboBox1->currentIndex();
    // Blocking the grid's signals keeps its edit handler from running on these writes.
    const QSignalBlocker quiet(StringGrid1);
    const int planes[4] = {893, 894, 895, 1106};
    Label12->setText(LoadUIText(planes[std::clamp(axis, 0, 3)]));
    // Combo entries 0 to 2 are the X, Y and Z axes. Any other index shows text 1106 and empty
    // limit cells.
    if (axis < 0 || axis > 2) {
        StringGrid1->item(1, 0)->setText(LoadUIText(1106));
        StringGrid1->item(1, 1)->setText(QString());
        StringGrid1->item(1, 2)->setText(QString());
        return;
    }
    // The row label starts with the axis letter picked from "XYZ" by the index.
    StringGrid1->item(1, 0)->setText(QString(QChar(u"XYZ"[axis])) + QStringLiteral("-") + LoadUIText(887));
    SetLimitCell(StringGrid1->item(1, 1), SectionMin3D(axis));
    SetLimitCell(StringGrid1->item(1, 2), SectionMax3D(axis));
    StringGrid1->item(1, 0)->setFlags(Qt::ItemIsEnabled);
    for (int c = 1; c <= 2; ++c)
        StringGrid1->item(1, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
}

bool TCalidrexZichtBareKnopen::ReadSectionLimits()
{
    const int axis = ComboBox1->currentIndex();
    // Without an axis there is nothing to read, and that counts as success.
    if (axis < 0 || axis > 2)
        return true;
    SectionMin3D(axis) = LimitInCell(StringGrid1->item(1, 1));
    SectionMax3D(axis) = LimitInCell(StringGrid1->item(1, 2));
    // Both limits are stored before they are checked, so they stay stored even when the check
    // fails.
    return CheckSectionLimits3D(axis);
}

void TCalidrexZichtBareKnopen::ComboBox1Change()
{
    std::optional<TJobSetupApplied> applied;
    // While the dialog loads, the choice only updates the model and the cells, with no job note
    // and no redraw.
    if (!Loading)
        applied.emplace(*this);
    Model3D.KeuzePlotVlak = ComboBox1->currentIndex();
    ShowSectionLimits();
    if (!Loading)
        ApplyPlotOptions();
}

void TCalidrexZichtBareKnopen::ComboBox1Click()
{
    // A checked half-way box is unchecked first, which puts the model's full extent into the cells
    // before they are read.
    if (CheckBox[14]->isChecked()) {
        CheckBox[14]->setChecked(false);
        CheckBox14Click();
    }
    ReadSectionLimits();
}

void TCalidrexZichtBareKnopen::CheckBox14Click()
{
    const int axis = ComboBox1->currentIndex();
    const QSignalBlocker quiet(StringGrid1);
    if (axis < 0 || axis > 2) {
        StringGrid1->item(1, 1)->setText(QString());
        StringGrid1->item(1, 2)->setText(QString());
        return;
    }
    const double low = ModelMin3D(axis), high = ModelMax3D(axis);
    const bool halfWay = CheckBox[14]->isChecked();
    // Half-way puts both limits at the middle of the model: low 0 and high 10 give 5.000 in both
    // cells.
    SetLimitCell(StringGrid1->item(1, 1), halfWay ? (low + high) / 2 : low);
    SetLimitCell(StringGrid1->item(1, 2), halfWay ? (low + high) / 2 : high);
}

void TCalidrexZichtBareKnopen::StringGrid1Edited(QTableWidgetItem* item)
{
    // Only the two limit cells in row 1 are filtered.
    if (item->row() != 1 || item->column() < 1)
        return;
    QString kept;
    // Characters above code 255 are dropped, and the rest are kept only where RealNumberChars
    // marks them.
    for (QChar c : item->text())
        if (c.unicode() < 256 && RealNumberChars[c.unicode()])
            kept += c;
    if (kept != item->text()) {
        // Signals are blocked so that writing the filtered text does not call this handler again.
        const QSignalBlocker quiet(StringGrid1);
        item->setText(kept);
    }
}

void TCalidrexZichtBareKnopen::BitBtn5Click()
{
    const TJobSetupApplied applied(*this);
    const TBusyCursor busy;
    TData3D& m = Model3D;
    m.SelectieKnopen = false;
    m.VlakNrContourlijnen = 6;
    if (TemperatureMode)
        m.Rasterlijnen = false;
    m.KeuzePlotVlak = ComboBox1->currentIndex();
    // The typed limits go into the model before the picture is drawn.
    ReadSectionLimits();
    if (PlotGeometrie3D) {
        m.VlakBuitenOmtrek = false;
        Plotten3DUitvoeren();
    }
}

// ---- outer faces

void TCalidrexZichtBareKnopen::BitBtn6Click()
{
    const TJobSetupApplied applied(*this);
    Model3D.VlakNrContourlijnen = ComboBox2->currentIndex();
    Model3D.VlakBuitenOmtrek = true;
    Model3D.SelectieKnopen = true;
    ApplyPlotOptions();
}

void TCalidrexZichtBareKnopen::CheckBox5Click()
{
    KeepJobView3D(); // the outer periphery is looked at, the job keeps its view
    TData3D& m = Model3D;
    m.SelectieKnopen = true;
    m.VlakBuitenOmtrek = false;
    // With only the outer periphery shown, the face combo is moved to entry 6.
    m.AlleenBuitenOmtrek = CheckBox[5]->isChecked();
    if (m.AlleenBuitenOmtrek)
        ComboBox2->setCurrentIndex(6);
    ApplyPlotOptions();
    // SelectieKnopen is on only while the options are applied.
    m.SelectieKnopen = false;
}

void TCalidrexZichtBareKnopen::CheckBox11Click()
{
    KeepJobView3D(); // contour lines are looked at, the job keeps its view
    TData3D& m = Model3D;
    m.VlakNrContourlijnen = ComboBox2->currentIndex();
    m.ContourLijnenTonen = CheckBox[11]->isChecked();
    // The box for contour values can be used only while contour lines are shown.
    CheckBox[12]->setEnabled(m.ContourLijnenTonen);
    if (m.ContourLijnenTonen)
        ComboBox2->setCurrentIndex(6);
    ApplyPlotOptions();
}

// ---- general setups

void TCalidrexZichtBareKnopen::OptionClicked(QCheckBox* box)
{
    if (Loading)
        return;
    // The general setups change how the body is shown, not the job.
    KeepJobView3D();
    TData3D& m = Model3D;
    const bool on = box->isChecked();
    // This is the box's index in CheckBox. A box not in the array gives the array's size and falls
    // to the default case.
    const int n = int(std::find(std::begin(CheckBox), std::end(CheckBox), box) - std::begin(CheckBox));
    switch (n) {
    case 1: m.KnoopnummersPlotten = on; break;
    case 2:
        m.KnoopnummersIndicatie = on;
        // The node-number indication and the grid lines exclude each other: turning one on turns
        // the other off, in both the box and the model.
        if (on && CheckBox[4]->isChecked()) {
            CheckBox[4]->setChecked(false);
            m.Rasterlijnen = false;
        }
        break;
    case 3:
        DrawAxes3D = on;
        CheckBox[15]->setEnabled(on);
        break;
    case 4:
        m.Rasterlijnen = on;
        if (on && CheckBox[2]->isChecked()) {
            CheckBox[2]->setChecked(false);
            m.KnoopnummersIndicatie = false;
        }
        break;
    case 5: CheckBox5Click(); return;
    case 6: m.VolumeEntiteitenTonen = m.AllesTegelijkGenereren = on; break;
    case 7: case 8: case 9: ViewFlags3D[size_t(n == 8 ? 6 : n == 9 ? 7 : 8)] = false; break;
    // A checked box 10 turns overall scaling off.
    case 10: m.OverallesSchalen = !on; break;
    case 11: CheckBox11Click(); return;
    case 12: m.WaardenContLijnTonen = on; break;
    case 13: m.OvergangSymbolenTonen = on; break;
    case 14: CheckBox14Click(); return;
    case 16:
        // The clipboard format is saved at once; the picture is not redrawn.
        ClipboardAsMetafile = on;
        WriteGraphicSettings();
        return;
    case 17: FullScreen3D = on; break;
    case 21: FontWasReset = on; break;
    default: break;
    }
    ApplyPlotOptions();
}

void TCalidrexZichtBareKnopen::FontClick()
{
    KeepJobView3D();
    bool accepted = false;
    const QFont font = QFontDialog::getFont(&accepted, QFont(FontNaamMain, FigureFontSize), this);
    if (accepted) {
        FontNaamMain = font.family();
        // A font with no point size reports a negative one, so the size is kept at least 1.
        FigureFontSize = std::max(1, font.pointSize());
    }
    // A cancelled dialog clears FontWasReset and its box.
    FontWasReset = accepted;
    CheckBox[21]->setChecked(accepted);
    ApplyPlotOptions();
}

void TCalidrexZichtBareKnopen::ApplyPlotOptions()
{
    const TBusyCursor busy;
    MarkIndicatedNodes3D();
    // Boxes 8, 9 and 7 switch off the normals of axes 1, 2 and 3. The same values then go into
    // view flags 6 to 8.
    AxisNormals3D[1] = !CheckBox[8]->isChecked();
    AxisNormals3D[2] = !CheckBox[9]->isChecked();
    AxisNormals3D[3] = !CheckBox[7]->isChecked();
    DrawAxes3D = CheckBox[3]->isChecked();
    AxisDivisions3D = CheckBox[15]->isChecked();
    PrinterPortrait = RadioButton1->isChecked();
    ClipboardAsMetafile = CheckBox[16]->isChecked();
    for (int axis = 1; axis <= 3; ++axis)
        ViewFlags3D[size_t(axis + 5)] = AxisNormals3D[size_t(axis)];
    Model3D.WelkVlakKnopenZichtbaar = ComboBox2->currentIndex();

    // The rotation is derived from the axis normals and written into the picture's fields 7 to 9
    // with three decimals before the redraw.
    RotationVector3D = RotationFromAxisNormals3D();
    if (PlotGeometrie3D) {
        const double components[3] = {RotationVector3D.x, RotationVector3D.y, RotationVector3D.z};
        for (int f = 7; f <= 9; ++f)
            PlotGeometrie3D->Edit[f]->setText(Decimals3(components[f - 7]));
        Plotten3DUitvoeren();
    }
    WriteGraphicSettings();
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Exclamation);
}

TCalidrexZichtBareKnopen::TJobSetupApplied::TJobSetupApplied(TCalidrexZichtBareKnopen& dialog) : Dialog(dialog)
{
    // Declared as a local in a handler, it takes the shown view on entry and notes the job's
    // setups on every way out, early returns included.
    TakeShownView3D();
}

TCalidrexZichtBareKnopen::TJobSetupApplied::~TJobSetupApplied()
{
    Dialog.NoteJobSetups();
}

void TCalidrexZichtBareKnopen::NoteJobSetups() const
{
    // The job's own setups go with the job's next Save: the job is changed as
    // soon as they change what its file stores.
    if (Compose3DJobFile() != StoredJob)
        JobModified = true;
}

void TCalidrexZichtBareKnopen::closeEvent(QCloseEvent* e)
{
    // The grid-lines setting is restored from Rasterlijn before the settings are written.
    Model3D.Rasterlijnen = Rasterlijn;
    WriteGraphicSettings();
    NoteJobSetups();
    TCalidrexForm::closeEvent(e);
    // When the close is refused, the window stays and nothing more is done.
    if (!e->isAccepted())
        return;
    // Closed from the workspace's front, it hands the front to the picture it
    // works on (the workspace would bring the window opened first).
    auto* own = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = own ? own->mdiArea() : nullptr;
    if (!area || area->activeSubWindow() != own || !PlotGeometrie3D)
        return;
    // The QPointer and the zero-delay timer let the workspace finish its own activation first, and
    // skip the step if the picture window is gone or hidden by then.
    const QPointer<QMdiSubWindow> picture = qobject_cast<QMdiSubWindow*>(PlotGeometrie3D->parentWidget());
    if (picture && picture != own)
        QTimer::singleShot(0, area, [area, picture] {
            if (picture && picture->isVisible())
                area->setActiveSubWindow(picture);
        });
}

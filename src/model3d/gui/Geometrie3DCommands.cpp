// The geometry window: activation, the node table, the grid command, OK and
// Cancel.
#include "model3d/gui/CalidrexGeometrie3D.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FieldExit.h"
#include "app/gui/MainCommands.h"
#include "app/gui/SpinEdit.h"
#include "editors/LayerBackup.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/Categories3D.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/Europa3D.h"
#include "model3d/gui/NodeTables3D.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {
constexpr int TextNodeCount = 778;

// "%1 grid points have a material category other than the base material (%2);
// "%3" gives every grid point the base material. Replace their categories?"
constexpr int TextReplaceCategories = 2854;

// True when the nodes are to get the base category: none of them has another
// one, or the user says so (No is the default).
bool ReplaceNodeCategories(int base)
{
    const auto& c = Model3D.CategorieNummer;
    const int count = Model3D.NCategorien;
    const auto differ = std::count_if(c.begin() + std::min<std::ptrdiff_t>(1, std::ssize(c)), c.end(),
                                      [base, count](std::uint8_t category) {
                                          return category >= 1 && category <= count && category != base;
                                      });
    return AskReplaceNodeCategories3D(std::size_t(differ), base, LoadUIText(771));
}

// A running 3D calculation keeps pumping messages: the grid stays as it is.
bool GridLockedByRun()
{
    if (!(Geometry3DHooks().CalculationRunning && Geometry3DHooks().CalculationRunning()))
        return false;
    QApplication::beep();
    return true;
}
} // namespace

bool AskReplaceNodeCategories3D(std::size_t nodes, int base, const QString& command)
{
    if (nodes == 0)
        return true;
    QString name = command;
    name.remove(QLatin1Char('&'));
    const QString question = LoadUIText(TextReplaceCategories).arg(nodes).arg(base).arg(name);
    return LocalizedMessageDlg(question, mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
}

void TGeometrie3D::FormActivate()
{
    // The controls show the model again; what they held was stored when it was left.
    TData3D& m = Model3D;
    m.NCategorien = std::clamp(m.NCategorien, 1, MaxCategories);
    SizeCategoryArrays3D();
    RebuildCategoryTabs();
    const bool filling = std::exchange(fFilling, true);
    SpinEdit1->SetValue(m.NCategorien);
    fFilling = filling;
    UpdateCategoryButtons();
    if (!fBlocksTyped) // typing not stored yet is never shown over
        ShowAxis();
    FillNodeTable(false);
    FillListChoice();
    FillBaseChoice();
    // The page of the base material, under its tab, when the user comes from
    // another window; a click on the window's content acts on the page it
    // showed, and a window this one opened hands it back as it was: the page stays.
    if (CameFromAnotherWindow() && !ActivatedByClickInside())
        fCategory = ComboBox1->currentIndex() + 1;
    fCategory = std::clamp(fCategory, 1, m.NCategorien);
    {
        const QSignalBlocker quiet(TabControl1);
        TabControl1->setCurrentIndex(fCategory - 1);
    }
    ShowCategoryPage();
    // The block table takes the keyboard, unless a click on a field activated the window.
    FocusOnActivation(this, StringGrid1);
}

bool TGeometrie3D::CameFromAnotherWindow()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!fWatchingWorkspace && area) {
        fWatchingWorkspace = true;
        connect(area, &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* w) {
            if (w && w != frame) {
                fActiveBefore = w;
                fLeft = true;
            }
        });
    }
    const bool first = !std::exchange(fActivatedBefore, true);
    const bool left = std::exchange(fLeft, false);
    const QPointer<QMdiSubWindow> before = std::exchange(fActiveBefore, nullptr);
    // No other workspace window in between: the program itself came back (from
    // a message, a file dialog, another program). One that closed since (a
    // dialog, the picture, a graph; the workspace hands the keyboard on while
    // it takes the window out) hands the window back as it left it.
    const bool open = before && before->isVisible() && area && area->subWindowList().contains(before.data());
    return first || (left && open);
}

bool TGeometrie3D::StoreTypedInput()
{
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{StringGrid1, HyperGrid1, HyperGrid2, StringGrid2})
        CommitOpenEditor(view);
    StorePage();
    if (std::clamp(SpinEdit1->Value(), 1, MaxCategories) != Model3D.NCategorien)
        SpinEdit1Exit();
    return !fBlocksTyped || StoreAxisBlocks(fAxis);
}

void TGeometrie3D::RetranslateNodeCounts()
{
    // The counts shown keep their numbers under the text of the new language.
    static const QRegularExpression number(QStringLiteral("[0-9]+$"));
    for (QLabel* label : {Label5, Label26}) {
        const QRegularExpressionMatch count = number.match(label->text());
        if (count.hasMatch())
            label->setText(LoadUIText(TextNodeCount) + count.captured());
    }
}

void TGeometrie3D::FillNodeTable(bool withCoordinates)
{
    const TData3D& m = Model3D;
    const long long nodes = (long long)m.NX * m.NY * m.NZ;
    Label5->setText(LoadUIText(TextNodeCount) + QString::number(nodes));
    // The current cell and the rows in view stay where they were when they still exist.
    const QModelIndex current = StringGrid2->currentIndex();
    const int scrolled = StringGrid2->verticalScrollBar()->value();
    fNodes->Refill(withCoordinates);
    if (current.isValid() && current.row() < fNodes->rowCount() && current.column() < fNodes->columnCount()) {
        StringGrid2->setCurrentIndex(fNodes->index(current.row(), current.column()));
        StringGrid2->verticalScrollBar()->setValue(scrolled);
    }
    FitNodeTableWidth();
}

void TGeometrie3D::FitNodeTableWidth()
{
    // The coordinates column stretches; the table is made wide enough that it
    // holds the widest coordinates it shows whole, beside the number and the
    // category columns with their headers.
    const QHeaderView* header = StringGrid2->horizontalHeader();
    const QAbstractItemView* view = StringGrid2;
    int columns = 0;
    for (int c = 0; c < fNodes->columnCount(); ++c)
        columns += std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
    const int scrollBar = StringGrid2->verticalScrollBar()->sizeHint().width();
    const int vertical = StringGrid2->verticalHeader()->isHidden() ? 0 : StringGrid2->verticalHeader()->sizeHint().width();
    const int wanted = columns + scrollBar + vertical + 2 * StringGrid2->frameWidth() + 4;
    if (wanted > StringGrid2->minimumWidth())
        StringGrid2->setMinimumWidth(wanted);
}

void TGeometrie3D::RefreshNodeTables()
{
    fNodes->Refill(false);
    ListCategoryNodes();
}

void TGeometrie3D::Button1Click()
{
    if (GridLockedByRun())
        return;
    auto& c = Model3D.CategorieNummer;
    if (c.size() < 2)
        return;
    const std::uint8_t first = std::uint8_t(std::clamp<int>(c[1], 1, std::max(Model3D.NCategorien, 1)));
    std::vector<std::uint8_t> same(c.size(), first);
    same[0] = c[0];
    StoreJobValue(c, same);
    fNodes->Refill(false);
    ListCategoryNodes();
}

void TGeometrie3D::BitBtn4Click()
{
    if (GridLockedByRun())
        return;
    TBusyCursor busy;
    TData3D& m = Model3D;
    try {
        UpdateNodeCounts3D();
        if (!StoreAxisBlocks(fAxis))
            return;
        StorePage();
        m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = false;
        if (m.PrismaVormCategorie.empty())
            m.PrismaVormCategorie = {1};
        m.BasisMatCat = std::clamp(m.BasisMatCat, 1, std::max(m.NCategorien, 1));
        // Every node gets the base material, unless the user keeps the
        // categories the nodes have (they are asked when some differ; blocks
        // that give no grid are refused first, without the question).
        bool failed = false;
        const bool replace = !GridBlocksValid3D() || ReplaceNodeCategories(m.BasisMatCat);
        const std::vector<std::uint8_t> before = m.CategorieNummer;
        GenerateGrid3D(replace ? m.BasisMatCat : -1, failed);
        if (failed)
            return;
        if (!replace)
            RepairNodeCategories3D(); // nodes without a valid category get the base material
        if (m.CategorieNummer != before)
            MarkLayerDataChanged();
        const size_t nodes = size_t(m.NX) * size_t(m.NY) * size_t(m.NZ);
        m.TekenenKnopen.assign(nodes, true);
        FillNodeTable(true);
        if (!(Geometry3DHooks().VisibleNodesDialogOpen && Geometry3DHooks().VisibleNodesDialogOpen()))
            m.TekenenCategorie.assign(size_t(m.NCategorien), true);
        ResultsUpToDate = false;
        PlotTemperatures3D = false;
        const bool outline = m.AlleenBuitenOmtrek, volumes = m.VolumeEntiteitenTonen;
        m.AlleenBuitenOmtrek = m.VolumeEntiteitenTonen = false;
        m.RegisterGebruiken = false;
        if (RasterGrafischWeergeven && Geometry3DHooks().OpenPicture)
            Geometry3DHooks().OpenPicture();
        m.AlleenBuitenOmtrek = outline;
        m.VolumeEntiteitenTonen = volumes;
        m.RegisterGebruiken = true;
        m.AllesTegelijkGenereren = false;
        m.LagenGeneren = m.Volume8PuntenGeneren = m.CilinderGeneren = false;
        ScratchText = QString::number(nodes);
        Label26->setText(LoadUIText(TextNodeCount) + ScratchText);
        Label26->show();
        ListCategoryNodes();
    } catch (const std::exception& e) {
        qWarning("Grid command ended: %s", e.what());
    }
}

void TGeometrie3D::CategoryPictureClick()
{
    TBusyCursor busy;
    StorePage();
    const int category = ComboBox2->currentIndex() + 1;
    RunMainCommand(QString::fromLatin1(CommandId::GridPicture));
    TData3D& m = Model3D;
    m.TekenenCategorie.assign(size_t(std::max(m.NCategorien, 0)), false);
    if (category >= 1 && category <= m.NCategorien)
        m.TekenenCategorie[size_t(category - 1)] = true;
    m.AlleenBuitenOmtrek = false;
}

void TGeometrie3D::BitBtn1Click()
{
    if (GridLockedByRun())
        return;
    StorePage();
    TCategoryRow3D where;
    const QString message = CheckCategoryProperties3D(&where);
    if (!message.isEmpty()) {
        // A falling temperature: its category and row are shown.
        if (where.Category > 0) {
            SelectCategoryTab(where.Category);
            (where.Table == 1 ? HyperGrid1 : HyperGrid2)->setCurrentCell(where.Row - 1, 1);
        }
        LocalizedMessageDlg(message, mtError, mbOK);
        return;
    }
    StoreJobValue(Model3D.BasisMatCat, ComboBox1->currentIndex() + 1);
    if (!StoreAxisBlocks(fAxis))
        return;
    ResultsUpToDate = false;
    CloseChecked();
}

void TGeometrie3D::BitBtn2Click()
{
    CloseChecked();
}

void TGeometrie3D::closeEvent(QCloseEvent* event)
{
    TCalidrexForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Windows that work through this one close with it.
    CloseInstance(VolgensEurocode3D);
    if (Geometry3DHooks().CloseGenerator)
        Geometry3DHooks().CloseGenerator();
    if (Geometry3DHooks().ClosePicture)
        Geometry3DHooks().ClosePicture();
}

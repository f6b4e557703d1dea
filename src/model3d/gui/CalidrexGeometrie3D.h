#pragma once
// The geometry window of the three-dimensional model: grid blocks per axis,
// material categories with their tables, density, start temperature and
// description, the base material, the category of every grid node, the grid
// command and the material files. Everything shown lives in Model3D; each
// control group is stored when it is left, when its tab changes and at OK.
// Cancel closes without undoing what was stored.

#include "app/gui/DialogSupport.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>

class QBoxLayout;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class TLabelEffect;
class TPropertyGrid;
class TRealEdit;
class TSpinButton;
class TSpinEdit;
class TNodeTableModel3D;
class TNodeListModel3D;
struct TMaterialProperties;

// What the window asks of windows that other parts of the program provide.
struct TGeometry3DHooks {
    // Closes an open picture window and opens a new one of the current grid.
    std::function<void()> OpenPicture;
    std::function<void()> ClosePicture;
    // Closes an open category generator and opens a new one owned by `owner`.
    std::function<void(QWidget* owner)> OpenGenerator;
    std::function<void()> CloseGenerator;
    // True while the visible-nodes dialog is open.
    std::function<bool()> VisibleNodesDialogOpen;
    // True while a 3D calculation runs: the grid is not to be changed then.
    std::function<bool()> CalculationRunning;
};
TGeometry3DHooks& Geometry3DHooks();

class TGeometrie3D : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TGeometrie3D(QWidget* parent = nullptr);
    ~TGeometrie3D() override;

    bool EditsJob() const override { return true; }

    void FormActivate() override;
    void RetranslateTexts() override;
    // The block table, the shown category page and a typed number of
    // categories, as leaving them stores them; false when the blocks are refused.
    bool StoreTypedInput() override;

    // Which table the concrete window fills: 1 conductivity, 2 specific heat.
    int CodeEurocode = 1;
    // The grid command opens the picture.
    bool RasterGrafischWeergeven = true;
    // The category whose page is shown (1-based).
    int ShownCategory() const;

    // ---- Event handlers
    void TabControl2Change(int tab);
    void Edit1Change();
    void SpinButton1Click(int step);
    bool StoreAxisBlocks(int axis);
    void StringGrid1CellChanged(int row, int column);
    // Steps and running totals of the block rows; a step that is not above 0
    // shows "-" once a cell was selected, nothing when the axis is shown.
    void ShowBlockTotals(bool dashForNoStep = true);
    // The node tables after the categories changed elsewhere.
    void RefreshNodeTables();
    void SpinEdit1Change();
    void SpinEdit1Exit();
    void TabControl1Changing();
    void TabControl1Change(int tab);
    void PointCountChange(int code);
    void HyperGrid1Exit();
    void HyperGrid2Exit();
    void MaskEdit3Exit();
    void MaskEdit5Exit();
    void Memo1Change();
    void ComboBox1Change(int index);
    void ComboBox2Change(int index);
    void Button1Click();  // ^Equal^
    void Button2Click();  // copy all properties
    void BitBtn4Click();  // generate grid
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // Cancel
    void PictureClick(int code);
    void ConcreteClick(int code);
    void GeneratorClick();
    void CategoryPictureClick();
    void BitBtn16Click(); // read a material file
    void BitBtn17Click(); // write a material file

    // The page's controls as a material, and the reverse.
    TMaterialProperties PageMaterial() const;
    void ShowMaterial(const TMaterialProperties& material);
    // Puts a concrete table into the grid of `code` and stores it (the
    // concrete window's way in).
    void ApplyTable(int code, const std::vector<std::pair<double, double>>& points);

    // ---- Components
    TLabelEffect* LabelEffect1; // axis title
    TLabelEffect *LabelEffect2, *LabelEffect3, *LabelEffect4, *LabelEffect5; // group titles
    QTabBar* TabControl2;       // axis tabs
    QLabel* Label21;            // number of blocks caption
    QLineEdit* Edit1;           // number of blocks
    TSpinButton* SpinButton1;   // steps the number of blocks
    QTableWidget* StringGrid1;  // grid blocks of the shown axis
    QPushButton* BitBtn4;       // generate grid
    QLabel* Label26;            // number of grid points after generation
    QFrame* Panel2;             // number of categories (blinks)
    QLabel *Label1, *Label2;    // its caption
    TSpinEdit* SpinEdit1;       // number of categories
    QTabBar* TabControl1;       // category tabs
    QLabel *Label6, *Label15;   // shown category
    QLabel *Label3, *Label4;    // point-count captions
    TSpinEdit *SpinEdit2, *SpinEdit3;   // conductivity and specific-heat points
    TPropertyGrid *HyperGrid1, *HyperGrid2;
    QPushButton *BitBtn6, *BitBtn5;     // graphs of the two tables
    QPushButton *BitBtn14, *BitBtn15;   // concrete tables
    QLabel *Label8, *Label9;            // density and start-temperature captions
    TRealEdit *MaskEdit3, *MaskEdit5;   // density, start temperature
    QLabel *Label10, *Label11;          // description captions
    QPlainTextEdit* Memo1;              // description
    QLabel* Label20;                    // drawing colour caption
    QFrame* Shape3;                     // colour of the shown category
    QFrame* Panel6;                     // copy panel
    QLabel *Label7, *Label13, *Label12; // copy captions
    QLineEdit* MaskEdit6;               // category to copy from
    QPushButton* Button2;               // copy
    QPushButton *BitBtn16, *BitBtn17;   // read and write a material file
    QLabel* Label14;                    // base material caption
    QComboBox* ComboBox1;               // base material
    QLabel* Label24;                    // drawing colour caption
    QFrame* Shape2;                     // its colour
    QTableView* StringGrid2;            // grid points with coordinates and category
    QLabel* Label5;                     // number of grid points
    QPushButton* Button1;               // ^Equal^
    QLabel *Label19, *Label22;          // category list captions
    QComboBox* ComboBox2;               // category whose grid points are listed
    QFrame* Shape1;                     // its colour
    QTableView* StringGrid3;            // grid points of that category
    QToolButton* SpeedButton10;         // picture of that category
    QLabel* Label25;                    // material categories --> grid points
    QPushButton* BitBtn7;               // category generator
    QLabel *Label16, *Label23;          // generator captions
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // OK, Cancel, help
    QScrollArea* ScrollBox1 = nullptr;  // the columns, in two or one on a narrow workspace, scrolled on a low one
    QTimer *Timer1, *Timer2;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGridColumn();
    void BuildCategoryColumn();
    void BuildNodeColumn();
    void LayOut();
    // How many of the three columns stand side by side in the room shown.
    int ColumnsThatFit() const;
    // A minimum width that shows the widest column whole.
    void KeepAColumnWhole();
    // The material properties' two tables side by side, or one below the
    // other in a column narrow for both; the least width of the column so.
    int CategoryColumnLeast(bool narrowTables) const;
    void FitCategoryColumn();
    void ArrangeColumns(int count);
    // The row below the columns in one, two or three rows as its width allows.
    void FitBottomRow();
    void ArrangeBottomRow(int rows);
    void SetCaptions();
    void ConnectHandlers();
    void ShowAxis();
    // The lengths and intervals the block rows show, into the axis's blocks
    // (no check); blocks beyond the rows stay.
    void TakeBlockRows();
    // The keyboard moved: typed blocks are stored when it leaves the table or the window.
    void FocusMoved(QWidget* old, QWidget* now);
    void ShowConductivityPage();
    void ShowSpecificHeatPage();
    void ShowDensityPage();
    void ShowCategoryPage();
    void ShowTable(int code);
    void StoreTable(int code);
    void StorePage();
    void RebuildCategoryTabs();
    void SelectCategoryTab(int category);
    void FillBaseChoice();
    void FillListChoice();
    void UpdateCategoryButtons();
    int ListCategoryNodes();
    void FillNodeTable(bool withCoordinates);
    void RetranslateNodeCounts();
    // The texts of the shown axis, its block rows and the shown category, in
    // the program's language.
    void ShowAxisTexts();
    void RetranslateBlockRows();
    void ShowCategoryNumbers();
    void FitNodeTableWidth();
    void Blink();
    // At an activation: true when the user comes from another open workspace
    // window (or at the first activation); false when the program itself came
    // back or the window active before closed.
    bool CameFromAnotherWindow();

    int fAxis = 0;                 // shown axis
    int fCategory = 1;             // category of the shown page
    bool fFilling = false;         // controls are being filled by code
    bool fBlocksTyped = false;     // the block table holds typing not stored and checked yet
    QPointer<QWidget> fFocusLeft;  // had the keyboard when it went to no widget
    bool Schakelaar = false;       // blink phase of the generator button
    bool SchakelaarPanel2 = false; // blink phase of the category count
    bool fSizedToColumns = false;  // widened to its columns once, when first shown
    QWidget* fColumn[3]{};         // the grid, the material properties, the grid points
    QWidget* fHalves[2]{};                 // conductivity and specific heat
    QBoxLayout* fPropertyHalves = nullptr; // the two, side by side or one below the other
    bool fNarrowTables = false;
    QGridLayout* fColumnGrid = nullptr;
    int fColumnCount = 0;          // columns side by side
    // The grid command apart from the base material in one row.
    static constexpr int BottomIndent = 16;
    QWidget* fBottom = nullptr; // below the columns, always in view
    QWidget* fBottomPart[3]{};  // the base material, the grid command, OK, Cancel and Help
    QWidget* fBottomLine[3]{};  // the rows they stand in
    int fBottomRows = 0;        // rows the parts stand in
    TNodeTableModel3D* fNodes;
    TNodeListModel3D* fCategoryNodes;
    bool fWatchingWorkspace = false;           // follows the workspace's activations
    bool fActivatedBefore = false;
    bool fLeft = false;                        // another workspace window was active since
    QPointer<QMdiSubWindow> fActiveBefore;     // the last of those
};

// Before a command gives every grid point the base material: true when it may,
// that is when no node (`nodes` is their number) has another category, or when
// the user answers Yes to text 2854 naming the command (No is the default).
bool AskReplaceNodeCategories3D(std::size_t nodes, int base, const QString& command);

// The colour of a category as a style sheet of a QFrame.
void PaintCategoryColour(QFrame* shape, int category);

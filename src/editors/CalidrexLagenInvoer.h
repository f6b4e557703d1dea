#pragma once
// The layer form: the layers of a one-dimensional construction with their
// thickness, density, start temperature, description, conductivity and
// specific-heat tables, cavities and surface emissions (page one), and the data
// of the equivalent temperature load (page two): E-modulus, expansion and
// compressive-strength tables, reference point and external forces. Material
// files load and save one layer; the "EC" buttons fill a table to EN 1992-1-2.
//
// Fields store into the job when they are left, grids when a cell is changed,
// the layer count when it is committed (Enter, leaving the field, the spin
// buttons). Each field keeps the number it shows, so the display format never
// rounds stored data. OK checks the tables, Cancel puts back what the last
// activation found.

#include "app/gui/DialogSupport.h"
#include "editors/EuropaTables.h"
#include "editors/LayerBackup.h"
#include "editors/LayerFormWidgets.h"

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class TLabelEffect;
class TSpinEdit;
struct TMaterialProperties;

class TForm4 : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void FormActivate() override;
    void RetranslateTexts() override;
    bool HasUnconfirmedChanges() const override;
    bool EditsJob() const override { return true; }
    void SetTexts();

    // Which table the concrete-property dialog fills (1 conductivity .. 5 strength).
    int CodeEurocode = 1;
    // The layer both tab rows show (1-based).
    int ShownLayer() const { return fLayer; }
    // Writes a concrete table into the grid of `code` and the shown layer's
    // table; `aggregateName` ends the layer description.
    void ApplyConcreteTable(int code, const concrete::TTable& table, const QString& aggregateName);
    // True, after telling the user, when the shown layer is a cavity: a cavity
    // gets no concrete table and no material file.
    bool RefusedForCavity() const;

    // ---- Event handlers
    void TabbedNotebook1Change(int page);
    void TabControl1Change(int tab);
    void TabControl2Change(int tab);
    void SpinEdit1Commit();
    void PointCountChange(int code);
    void StorePageOne();
    void StorePageTwo();
    void MaskEdit1Exit();
    void MaskEdit2Exit();
    void MaskEdit3Exit();
    void MaskEdit4Exit();
    void MaskEdit5Exit();
    void Edit1Exit();
    void Memo1Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox5Click();
    void Button1Click();
    void Button2Click();
    void PictureClick(int code);
    void ConcreteClick(int code);
    void LoadMaterialClick();
    void SaveMaterialClick();
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel

    // ---- Components
    QTabWidget* TabbedNotebook1;
    QWidget *Page1, *Page2;
    QTabBar *TabControl1, *TabControl2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // OK, Cancel, help

    // Page one
    QLabel *Label7;        // number of layers
    TSpinEdit* SpinEdit1;  // number of layers
    QLabel *Label6;        // shown layer
    QLabel *Label5, *Label8, *Label9; // thickness, density, start temperature
    TRealEdit *MaskEdit4, *MaskEdit3, *MaskEdit5;
    QLabel *Label19, *Label20; // cumulative thickness
    QLabel *Label17, *Label18;  // description
    QPlainTextEdit* Memo1;
    QLabel *Label1, *Label2, *Label3, *Label4; // table titles and point-count captions
    TSpinEdit *SpinEdit2, *SpinEdit3; // conductivity and specific-heat points
    TPropertyGrid *HyperGrid1, *HyperGrid2;
    QPushButton *BitBtn4, *BitBtn5;   // pictures of the two tables
    QPushButton *BitBtn14, *BitBtn15; // concrete tables
    QPushButton *BitBtn16, *BitBtn17; // load and save a material file
    QCheckBox *CheckBox1, *CheckBox2; // maximal 100 °C, cavity
    QFrame* Panel3;                   // radiation properties
    QLabel *Label22, *Label15, *Label16, *Label49, *Label13, *Label14, *Label48;
    TRealEdit *MaskEdit1, *MaskEdit2; // left and right emission coefficient
    QCheckBox* CheckBox3;             // radiation transport only (kept hidden)
    QLabel *Label10, *Label11, *Label12; // copy from another layer
    QLineEdit* MaskEdit6;
    QPushButton* Button2;

    // Page two
    TLabelEffect* LabelEffect1; // "non compulsory input"
    QLabel *Label25;            // shown layer
    QLabel *Label21, *Label32, *Label36, *Label26, *Label43, *Label33;
    TSpinEdit *SpinEdit4, *SpinEdit7, *SpinEdit5; // E-modulus, expansion, strength points
    TPropertyGrid *HyperGrid3, *HyperGrid6, *StringGrid1;
    QPushButton *BitBtn6, *BitBtn9, *BitBtn7;   // pictures
    QPushButton *BitBtn8, *BitBtn12, *BitBtn13; // concrete tables
    QPushButton *BitBtn18, *BitBtn19;           // load and save a material file
    QCheckBox* CheckBox5;                       // calculate the equivalent load
    QLabel *Label27, *Label28, *Label34, *Label23, *Label24, *Label39, *Label38, *Label46, *Label47;
    TRealEdit *Edit1, *Edit2, *Edit3; // reference point, normal force, moment
    QLabel *Label29, *Label30, *Label31; // copy from another layer
    QLineEdit* MaskEdit7;
    QPushButton *Button1, *BitBtn11; // copy, help

private:
    void BuildPageOne();
    void BuildPageTwo();
    void BuildRadiationPanel(QWidget* page);
    void LayOutPageOne();
    QGridLayout* ConstructionColumn();
    void SetHints();
    void ConnectHandlers();
    void RebuildTabs();
    void SelectTab(int tab);
    void ShowLayer();
    void ShowPageTwoLayer();
    void ShowRadiationPanel(bool left, bool right);
    void EnableThermalInputs(bool enable);
    void SetAirValues();
    void ShowTotals();
    bool CheckThermalTables();
    // A table whose temperatures fall is refused: its layer, page and row are shown.
    bool CheckTableOrder();
    bool CheckEquivalentLoadTables();
    bool StoreExternalLoads();
    void FillFromMaterial(const TMaterialProperties& material);

    // The spin edit, grid, picture button, count and table of a table code (1..5).
    struct TTableParts {
        TSpinEdit* Count;
        TPropertyGrid* Grid;
        QPushButton* Picture;
        LayerInts* Points;
        TPropertyTable* Table;
        int GraphKind;
    };
    TTableParts Parts(int code) const;
    void ShowTable(int code, bool withCount = true);
    void StoreTable(int code);
    void TableEdited(int code);
    void RedrawTableGraph(int code);

    TLayerBackup fBackup;
    bool fBackupTaken = false;
    int fLayer = 1;           // layer shown by both tab rows
    int fShownLayerCount = 0; // tabs built
    bool fFilling = false;    // fields are being filled by code
};

extern TForm4* Form4;

#pragma once
// The material-category generator: categories of the grid nodes by layers,
// volumes of eight points, node-number lists and cylinders (up to 25 shapes of
// each kind, stored in Model3D). One kind or all kinds are generated; every
// generation starts from the base category and applies the kinds asked for in
// their precedence (layers, volumes, node list, cylinders), then shows the
// picture. Categories the generator did not give (those of an opened job,
// typed or picked ones) go only when the user says so.

#include "app/gui/DialogSupport.h"

#include "model3d/CategoryGenerator3D.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTableWidget;
class QTimer;
class TLabelEffect;
class TSpinEdit;

class TGeneratieCategorien : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TGeneratieCategorien(QWidget* parent = nullptr);
    ~TGeneratieCategorien() override;

    bool EditsJob() const override { return true; }

    void FormActivate() override;
    void RetranslateTexts() override;
    // What is typed into the shapes' grids and the radius, as leaving them stores it.
    bool StoreTypedInput() override;

    // ---- Event handlers
    void SpinEdit3Change(); // number of layers
    void SpinEdit1Change(); // number of eight-point volumes
    void SpinEdit2Change(); // number of cylinders
    void TabControl3Change(int tab);
    void TabControl1Change(int tab);
    void TabControl2Change(int tab);
    void CategoryBoxChange(QComboBox* box, QFrame* swatch);
    void Edit1Change();
    void BitBtn5Click();  // X, Y of points 1..4 to 5..8
    void BitBtn6Click();  // equal Z of 2..4 and 6..8
    void BitBtn10Click(); // generate layers
    void BitBtn7Click();  // generate eight-point volumes
    void BitBtn4Click();  // generate the node list
    void BitBtn8Click();  // generate cylinders
    void BitBtn12Click(); // generate all
    void BitBtn11Click(); // reset all nodes
    void BitBtn1Click();  // OK
    void BitBtn2Click();  // Cancel
    void ShowPicture();
    void SetGeneratorCaptions();

    // ---- Components
    TLabelEffect* LabelEffect6;             // window title
    QLabel *Label4, *Label5;                // active category: the box last chosen or entered, the shape shown
    QLabel *Label1, *Label2;                // number of grid points
    QLabel *Label26, *Label17, *Label18, *Label19, *Label20, *Label21, *Label22; // size of the body
    // (I) layers
    TLabelEffect* LabelEffect5;
    QLabel *Label15, *Label16, *Label7;
    TSpinEdit* SpinEdit3;
    QTabBar* TabControl3;
    TRadioGroup* RadioGroup1;               // direction
    QTableWidget* StringGrid3;              // lowest and highest coordinate
    QComboBox* ComboBox4;
    QFrame* Shape4;
    QPushButton* BitBtn10;
    // (II) eight-point volumes
    TLabelEffect* LabelEffect2;
    QLabel *Label6, *Label8, *Label23;
    TSpinEdit* SpinEdit1;
    QTabBar* TabControl1;
    QTableWidget* StringGrid1;              // points 1..8
    QComboBox* ComboBox1;
    QFrame* Shape1;
    QPushButton *BitBtn5, *BitBtn6, *BitBtn7;
    // (III) node list
    TLabelEffect* LabelEffect4;
    QLabel *Label9, *Label12, *Label13, *Label14, *Label24;
    QLineEdit* Edit1;
    QComboBox* ComboBox2;
    QFrame* Shape2;
    QPushButton* BitBtn4;
    // (IV) cylinders
    TLabelEffect* LabelEffect3;
    QLabel *Label3, *Label10, *Label11, *Label25;
    TSpinEdit* SpinEdit2;
    QTabBar* TabControl2;
    QTableWidget* StringGrid2;              // axis points 1 and 2
    QLineEdit* Edit2;                       // radius
    QComboBox* ComboBox3;
    QFrame* Shape3;
    QPushButton* BitBtn8;
    // common
    QPushButton *BitBtn11, *BitBtn12, *BitBtn1, *BitBtn2, *BitBtn3;
    QLabel *Image1, *Image2, *Image3, *Image5, *Image6, *Image7; // help pictures
    QTimer *Timer1, *Timer2;
    QScrollArea* ScrollBox1 = nullptr; // the heading and the sections, scrolled where the window is low

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSections();
    QWidget* BuildLayerSection();
    QWidget* BuildVolumeSection();
    QWidget* BuildListSection();
    QWidget* BuildCylinderSection();
    void LayOut(QWidget* layers, QWidget* volumes, QWidget* list, QWidget* cylinders);
    // The sections in three, two or one column, as many as the width holds.
    int SectionsThatFit() const;
    void ArrangeSections(int columns);
    void ConnectHandlers();
    void FillCategoryBoxes();
    void CountChange(TSpinEdit* spin, QTabBar* tabs, int& count);
    void EnableSections();
    void ShowLayer();
    void ShowVolume();
    void ShowCylinder();
    void StoreLayer();
    void StoreVolume();
    void StoreCylinder();
    void StoreAll();
    void ShowCategory(QComboBox* box, QFrame* swatch, std::uint8_t& category);
    // The active category (KeuzeCatagorie) and Label5 that shows it.
    void SetActiveCategory(int category);
    void GenerateKind(TCategoryKinds3D kind, const QPushButton* command);
    // `command`: the button clicked, named in the question before categories go.
    bool Generate(const TCategoryKinds3D& kinds, const QPushButton* command);
    int BaseCategory() const;
    TNodeListShape3D NodeList() const;
    void RefreshGeometryWindow();
    void Blink();
    void Animate();
    // The help pictures of the language in force, the one of the pair that shows.
    void ShowSketches();

    int fLayer = 0, fVolume = 0, fCylinder = 0; // shown shapes
    bool fFilling = false;
    bool AnimatiePlaatje = true;     // the help pictures alternate
    bool AlgemeenPlaatje = false;    // which of the two pictures shows
    bool fBlink = false;
    QWidget* fSection[4]{}; // layers, node list, volumes, cylinders
    QGridLayout* fSectionGrid = nullptr;
    int fSectionColumns = 0;
    bool fSized = false; // sized to its sections once shown
};

// Installs the generator into the geometry window's hooks.
void RegisterCategoryGenerator3D();

#pragma once
// The boundary-condition editor: the thermal load of the two sides of the
// layered wall. Every control edits a field of the side's record in
// BoundaryConditions or one of the per-side globals; most are stored when the
// field is left, the rest when the side is stored (side switch, OK).
//
// A value that fails its check is never stored: the field's exit says why and
// keeps the old value, storing the side skips it, and OK refuses while a field
// in use holds one. Every stored change marks the job modified; Cancel puts back
// everything as it was when the window opened.

#include "app/CalidrexDecla.h"
#include "app/gui/DialogSupport.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QVBoxLayout;
class QTableWidget;
class QTableWidgetItem;
class TColumnFlowLayout;
class TLabelEffect;
class TSpinEdit;

// What the editor may change, as it was when the window opened.
struct TBoundaryBackup {
    std::vector<TTempRandvoorwaarden> Sides;
    double EmissionLeft = 0, EmissionRight = 0;
    double FlameEmissionLeft = 0, FlameEmissionRight = 0;
    bool RadiationFlameLeft = false, RadiationFlameRight = false;
    bool BackRadiation = false;
    double BackRadiationTemperature = 0;
    bool DoubleSineCurve = false;
    std::array<bool, FaceCount3D> RabtZtvTrain{};
    SideDoubles RabtZtvRiseEnd{}, RabtZtvHoldEnd{}, RabtZtvCoolEnd{};
    bool JobModified = false, ResultsUpToDate = false;
    // The loaded part and the rest of each face of a body.
    std::array<int, FaceCount3D> TypeDeelOppervlak{}, AantalPolygoonPunten{};
    std::array<std::array<double, FaceCount3D>, 5> α{}, β{};
    std::array<std::uint8_t, FaceCount3D> RestVanDeRand{};
    SideDoubles Alpha{}, TempLucht{}, TempVast{}, EmissieOpp{};
    std::array<bool, FaceCount3D> BrandInclBoltzMannStraling{};

    // What the editor may change, as the job holds it now (the job's flags included).
    static TBoundaryBackup Take();
    // The same data, whatever the job's flags.
    bool SameData(const TBoundaryBackup& other) const;
    bool operator==(const TBoundaryBackup&) const = default;
};

// Copy arrows between two fields: a press right of 16 pixels copies the left
// field into the right one, else the right into the left.
class TFaceCopyArrows;
extern TBoundaryBackup BoundaryBackup;

class TRandvoorwaarden : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TRandvoorwaarden(QWidget* parent = nullptr);
    ~TRandvoorwaarden() override;

    void SetTexts();
    void SetPanelTexts();
    void ShowSide();
    void StoreSide(int Index);
    void MakeBackup();
    void RestoreBackup();
    bool HasUnconfirmedChanges() const override;
    void RetranslateTexts() override;
    bool EditsJob() const override { return true; }
    void CopySide(int Source, int Target);
    void RefreshGraph();
    // Hides the temperature panels but those `Kept`.
    void HideTemperaturePanels(std::initializer_list<const QWidget*> Kept = {});
    void SelectCurveButton();
    // The side the controls show: the tab of TabSet1 (of TabControl1 for the
    // faces of a body) once it is shown.
    int Side() const;

    // ---- Faces of a three-dimensional body
    void ShowFace(int Face);
    // Whole-surface test of the face and the part-of-face controls; the picture
    // window calls it too.
    void ControleBrandOpp(int TabIndex);
    void DrawFaceSketch();
    // A fraction brought into 0..1 (not a number: 0); Changed tells whether it moved.
    static void ClampFraction(double& Value, bool& Changed);
    // "X-Y plane; Z=0" and so on.
    static QString FaceCaption(int Face);
    void TabControl1Changing();
    void TabControl1Change(int Face);
    void CheckBox3Click();
    void CheckBox6Click();
    void PageControl1Change(int Page);
    void FractionChange(int k); // 0..3 α1..α4, 4..7 β1..β4
    void UpDownMouseDown(int Arrows, int X);
    void RadioGroup3Click();
    void RestOfFaceExit();
    void Edit1Change();
    void PolygonCellChanged(int Row, int Column);

    // Event handlers
    void RadioGroup2Click();
    void TemperatureButtonClick(QRadioButton* Button);
    void RadiationButtonClick(QRadioButton* Button);
    void RadioButton9Click();
    void RadioButton10Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void RadioGroup1Click();
    void RadioButton13Click();
    void TabSet1Change(int NewIndex);
    void BitBtn4Click();
    void BitBtn5Click();
    // The gas and radiation tables of every side or face run forward in time;
    // the first that falls is shown (its side or face and row) and said.
    bool TablesRunForward();
    void BitBtn1Click();
    void BitBtn2Click();
    void MaskEdit7Exit();
    void MaskEdit26Exit();
    void LabeledEdit2Exit();
    void HyperGrid1Exit();
    void HyperGrid2Exit();
    void SpinEdit1Change();
    void SpinEdit2Change();

    // Left column
    QWidget* Panel13 = nullptr;        // the columns: the choices, the input panels, the loaded part of a face
    QScrollArea* ScrollBox1 = nullptr; // the columns, scrolled where even wrapped they do not fit
    TLabelEffect* LabelEffect13; // title
    QLabel* Zijde;               // name of the side shown
    TRadioGroup* RadioGroup2;    // type of condition
    QGroupBox* GroupBox1;        // temperature curves
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton11, *RadioButton12, *RadioButton15,
        *RadioButton4, *RadioButton5, *RadioButton14;
    QPushButton* BitBtn4; // graph of the temperature curve
    QGroupBox* GroupBox3; // transfer condition
    QRadioButton *RadioButton9, *RadioButton10;
    QFrame* Panel9; // transfer coefficient
    QLabel* Label18;
    QLineEdit* MaskEdit16;
    QGroupBox* GroupBox2; // radiation curves
    QRadioButton *RadioButton6, *RadioButton7, *RadioButton8;
    QPushButton* BitBtn5; // graph of the radiation curve
    QTabBar* TabSet1;           // side tabs
    QRadioButton* RadioButton13; // copy side 1 to side 2, used as a push button

    // Temperature panels
    QFrame *Panel1, *Panel3, *Panel4, *Panel5, *Panel7, *Panel10, *Panel11, *Panel15, *Panel18;
    TLabelEffect *LabelEffect1, *LabelEffect3, *LabelEffect4, *LabelEffect5, *LabelEffect7, *LabelEffect9,
        *LabelEffect10, *LabelEffect14;
    QLabel *Label19, *Label1, *Label2;         // block
    QLineEdit *MaskEdit17, *MaskEdit1, *MaskEdit2;
    QLabel *Label5, *Label6;                   // ISO
    QLineEdit *MaskEdit5, *MaskEdit6;
    QLabel *Label7, *Label8;                   // RWS
    QLineEdit *MaskEdit8, *MaskEdit7;
    QCheckBox* CheckBox5;                      // cooling phase
    QLabel* Label9;                            // arbitrary temperature table
    TSpinEdit* SpinEdit2;
    QTableWidget* HyperGrid1;
    QCheckBox* CheckBox2;                      // double sine
    QLabel *Label22, *Label27;                 // "Curve 1", "Curve 2"
    QLabel *Label11, *Label12, *Label13, *Label14, *Label23, *Label24, *Label25, *Label26;
    QLineEdit *MaskEdit9, *MaskEdit10, *MaskEdit11, *MaskEdit12, *MaskEdit20, *MaskEdit21, *MaskEdit22,
        *MaskEdit23;
    QLabel *Label20, *Label21;                 // Eurocode hydrocarbon
    QLineEdit *MaskEdit19, *MaskEdit18;
    QLabel *Label28, *Label29;                 // modified hydrocarbon
    QLineEdit *MaskEdit25, *MaskEdit24;
    QLabel* Label31;                           // constant value
    QLineEdit* MaskEdit28;
    TRadioGroup* RadioGroup1;                  // RABT-ZTV variant

    // Radiation panels
    QFrame *Panel2, *Panel6, *Panel8;
    TLabelEffect *LabelEffect2, *LabelEffect6, *LabelEffect8;
    QLabel *Label3, *Label4;                   // block
    QLineEdit *MaskEdit3, *MaskEdit4;
    QLabel* Label10;                           // arbitrary radiation table
    TSpinEdit* SpinEdit1;
    QTableWidget* HyperGrid2;
    QLabel *Label15, *Label16, *Label17;       // half sine
    QLineEdit *MaskEdit13, *MaskEdit14, *MaskEdit15;

    // Flame-surface radiation and back radiation
    QFrame* Panel16;
    QCheckBox* CheckBox4;
    QLabel* LabeledEdit1Label;
    QLineEdit* LabeledEdit1; // flame emission, never shown
    QLabel* LabeledEdit2Label;
    QLineEdit* LabeledEdit2; // surface emission
    QLabel *Label32, *Label33, *Label34, *Label35, *Label36, *Label37;
    QLabel *Image4, *Image5; // radiation and conduction sketches
    QFrame* Panel12;
    QCheckBox* CheckBox1;
    QLabel* Label30;
    QLineEdit* MaskEdit26;

    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // OK, Cancel, Help

    // Faces of a body (shown in three-dimensional mode only)
    QTabBar* TabControl1;        // the six faces
    QFrame* Panel14;             // face header
    TLabelEffect* LabelEffect11; // "Active plane: ..."
    QLabel *Image1, *Image2;     // sketch of the body (English, Dutch)
    QCheckBox* CheckBox3;        // virtual continuing edge
    TLabelEffect* LabelEffect12; // no further input needed
    QFrame* Panel20;             // loaded part of the face
    TLabelEffect* LabelEffect16; // face caption
    QLabel *Label38, *Label45, *Label41; // question, fire-curve name, parameters caption
    QTabWidget* PageControl1;    // Vierhoek, Polygoon
    QWidget *Vierhoek, *Polygoon;
    std::array<QLineEdit*, 8> LabeledEdit3to10{}; // α1..α4, β1..β4
    std::array<QLabel*, 8> FractionCaptions{};
    std::array<TFaceCopyArrows*, 4> UpDown{};     // UpDown1..UpDown4
    QLabel* Image7;              // face sketch
    QLabel* Image8;              // the same sketch on the polygon page
    QLabel* Label49;             // caption of the number of polygon points
    QCheckBox* CheckBox6;        // whole surface
    QLabel *Label42, *Label47, *Label48, *Label39, *Label40;
    QTableWidget* StringGrid1;   // polygon points
    QLineEdit* Edit1;            // number of polygon points
    QFrame* Panel21;             // rest of the face
    TRadioGroup* RadioGroup3;
    QFrame *Panel22, *Panel23;
    QLabel *Label43, *Label46, *Label44;
    QLineEdit *MaskEdit27, *MaskEdit31, *MaskEdit29; // α, air temperature; fixed temperature

protected:
    // Shown for the first time: as wide as its columns ask, within the workspace.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A field with a check on leaving it.
    enum class TCheck { None, Positive, Duration, Temperature, Amplitude, Radiation };
    struct TField {
        QLineEdit* Edit;
        QLabel* Caption;
        TCheck Check;
        int TextNo;          // message when the value is not above 0
        int MaxDecimals;     // decimals of the maximum in message 339
        int Width, Decimals; // how the field shows its value
        bool Graph;          // refreshes an open graph window after storing
        std::function<double&(TTempRandvoorwaarden&)> Target;
    };
    enum class TVerdict { Stored, Clamped, Refused };

    void CreateLeftColumn();
    void CreateTemperaturePanels();
    void CreateSinePanel();
    void CreateRadiationPanels();
    void CreateSurfacePanels();
    void ArrangeWindow();
    // The window's size to its columns: as high as they ask first (`Higher`:
    // at its first showing and when they changed), then as wide as they need
    // wrapped to the height it has, within the workspace.
    void FitToColumns(bool Higher);
    // The columns wrapped to the window's height, or higher where the
    // workspace is too narrow for them so; stacked where the window is
    // narrower than its groups side by side.
    void WrapColumns();
    // Keeps the columns wrapped to the window's height (from the event filter).
    void ColumnsEvent(QObject* Watched, QEvent* Event);
    void CreateFacePanels();
    void ArrangeFaces();
    void SetFaceTexts();
    // The headings of the face shown, in the program's language.
    void ShowFaceHeadings();
    void ShowFaceSide();
    void StoreFace(int Face);
    void FillPolygonGrid(int Face);
    void ConnectHandlers();
    void DefineFields();

    void UpdatePanels();
    void CurveSelected(QRadioButton* Button);
    QRadioButton* CheckedTemperatureButton() const;
    int TemperatureCode(const QRadioButton* Button) const;
    QFrame* TemperaturePanel(const QRadioButton* Button) const;
    QLineEdit* StartTemperatureField(const QRadioButton* Button) const;
    int RadiationCode() const;
    void ShowFields(TTempRandvoorwaarden& bc);
    void StoreFields(TTempRandvoorwaarden& bc);
    void ShowStartTemperature(double Value);
    void FillTable(QTableWidget* Grid, int Count, const XYBEL& X, const XYBEL& Y, int TimeDecimals);
    void ReadTable(QTableWidget* Grid, int Count, XYBEL& X, XYBEL& Y);
    void ResizeTable(QTableWidget* Grid, int Count, const XYBEL& X, const XYBEL& Y);
    // A cell of a point table the user typed into takes the number of its text.
    void TableCellTyped(QTableWidgetItem* Item);
    int PointCount(TSpinEdit* Spin, bool Tell);
    void PointCountExit(TSpinEdit* Spin, int Count);
    void FieldExit(const TField& f);
    void FollowRwsSettings(const TTempRandvoorwaarden& Before, TTempRandvoorwaarden& After);
    TVerdict Judge(const TField& f, double& Value) const;
    QString FieldFault(const TField& f, double Value) const;
    double FieldValue(const TField& f, TTempRandvoorwaarden& bc) const;
    bool IsStartTemperature(const TField& f) const;
    const TField* FieldOf(const QObject* Edit) const;
    bool FieldsInUseValid();
    TTempRandvoorwaarden& Record();
    // Stores a value into the job, marking the job changed when it differs.
    template <class T>
    void Put(T& Target, const T& Value)
    {
        if (Target == Value)
            return;
        Target = Value;
        JobChanged();
    }
    void JobChanged();

    std::vector<TField> fFields;
    std::map<const QObject*, std::function<void()>> fExits;
    int fShownSide = 0;
    bool fFaces = false;   // the six faces of a body
    bool fSizedToColumns = false;
    TColumnFlowLayout* fColumns = nullptr; // wraps the columns to the window's height
    QWidget* fSideRow = nullptr;           // the side tabs and the copy, at the bottom
    bool fFitQueued = false;
    bool fFittedOnce = false; // sized to its columns at its first showing
    int fUnwrappedHeight = -1; // of the columns when the window last grew to them
    bool fFraction = false; // a fraction is being written back
    bool fFilling = false;
    bool fClosing = false; // after OK, Cancel or an agreed close: fields losing the focus store nothing
    std::vector<TTempRandvoorwaarden> fOpenedRecords; // the sides or faces as the editor found them
    // What the picture beside the faces shows of the job (its section plane),
    // as it was before the editor opened; given back when the editor closes.
    int fShownPlane = -1;
    bool fShownSelection = false;
};

extern TRandvoorwaarden* Randvoorwaarden;

// Registers the main window's boundary-condition command.
void RegisterBoundaryConditionCommand();

#pragma once
// The axis-property dialog: caption, tick count, margin, tick marks, tick
// labels, grid and inversion of the bottom or left axis, and the plot's
// background colour and font. Every change applies at once.

#include "charts/sgr_def.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TPJRegWdwState;
class TSpinEdit;

class TFAxisPrptsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFAxisPrptsDlg(QWidget* parent = nullptr);
    ~TFAxisPrptsDlg() override;

    void FormActivate();
    void AIndexChange();
    // The controls from the chosen axis.
    void GetAProp();

    void ACaptionChange();
    void TCountChange();
    void MrgnChange();
    void TLShowClick();
    void TShowClick();
    void GShowClick();
    void InvrsClick();
    void BGCBtnClick();
    void FontBtnClick();

    QComboBox* AIndex;
    QLineEdit* ACaption;
    TSpinEdit* TCount;
    TSpinEdit* Mrgn;
    QCheckBox* TLShow;
    QCheckBox* TShow;
    QCheckBox* GShow;
    QCheckBox* Invrs;
    QPushButton* BGCBtn;
    QPushButton* FontBtn;
    QPushButton* CloseBtn;
    QLabel* Label1; // tick count
    QLabel* Label2; // caption
    QLabel* Label4; // margin
    QFrame* Bevel1;
    TPJRegWdwState* PJRegWdwState1 = nullptr;

    QPointer<Tsp_XYPlot> Plot;
    Tsp_Axis* Axis = nullptr;

    // The colour and font choosers; tests replace them. They return false on Cancel.
    std::function<bool(QColor&)> ChooseColor;
    std::function<bool(QFont&)> ChooseFont;

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows the property dialog for the plot.
void EditAxisProperties(Tsp_XYPlot* Plot);

extern TFAxisPrptsDlg* FAxisPrptsDlg;
TFAxisPrptsDlg* AxisPropertiesDialog();

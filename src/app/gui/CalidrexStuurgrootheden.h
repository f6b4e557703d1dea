#pragma once
// The control quantities of the calculation: output times, number of time
// steps, stability parameter, output interval over the places and the method;
// a generator of equally spaced output times and the advised number of steps.
//
// Fields store into the job when they are left (the number of output times on
// every change); a count is stored only when it lies within its range. Cancel
// puts back what the last activation found.

#include "app/gui/DialogSupport.h"

#include <QString>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TLabelEffect;
class TSpinEdit;

class TStuurgrootheden : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TStuurgrootheden(QWidget* parent = nullptr);
    ~TStuurgrootheden() override;

    void FormActivate() override;
    void RetranslateTexts() override;
    bool HasUnconfirmedChanges() const override;
    bool StoreTypedInput() override { return JudgeOpenCell(); }
    bool EditsJob() const override { return true; }
    void SetTexts();
    void ShowMethodChoice();
    void RadioGroup1Click();
    void ArrangeStepPanel(bool Compact);
    void EstimateTimeSteps();

    // Event handlers
    void SpinEdit1Change();
    void SpinEdit1Exit();
    void SpinEdit2Exit();
    void SpinEdit3Exit();
    void MaskEdit1Exit();
    void HyperGrid1Exit();
    void BitBtn4Click();
    void Button1Click();
    void OKButtonClick();
    void CancelButtonClick();

    TLabelEffect* LabelEffect1;
    QLabel *Label3, *Label4, *Label11, *Label10;
    TSpinEdit* SpinEdit1;
    QTableWidget* HyperGrid1;
    QFrame* Panel2;
    QLabel *Label1, *Label2;
    QLineEdit* MaskEdit1;
    TSpinEdit* SpinEdit2;
    QPushButton* Button1;
    TSpinEdit* SpinEdit3;
    TRadioGroup* RadioGroup1;
    QFrame* Panel3;
    QLabel *Label5, *Label6, *Label7, *Label8, *Label9, *Image1;
    QLineEdit *Edit1, *Edit2;
    QPushButton* BitBtn4;
    QPushButton *OKButton, *CancelButton, *HelpButton;

    int NTotaalTijdstappenSchatting = 0; // the advised count
    bool Fout = false;                   // the advised count was clipped
    bool GeenAdvies = false;             // no advice could be given

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillGrid();
    void FillCountField();
    // A new number of output times: above the largest it says so and takes the largest.
    // `typed`: the count comes from a key in the count field.
    void SetOutputTimeCount(long long count, bool typed = false);
    QTableWidgetItem* Cell(int row, int column);
    // Row `row` (1-based) shows `time` in the output format and holds it whole.
    void ShowTime(int row, double time);
    // The time typed in row `row` (1-based): a time out of its range or out of
    // order is refused with its reason, naming the row, and the row shows its
    // stored time again. False when refused.
    bool OutputTimeTyped(int row);
    // Says the refusal of a typed time that is still to be said (once the grid
    // has closed its editor) and returns the keyboard to its row; false when
    // none was waiting.
    bool TellRefusedTime();
    // Hands a cell still being edited to the grid, as leaving it would; false
    // when a typed time is refused (its message said).
    bool JudgeOpenCell();
    int fRefusedRow = 0; // the row whose refusal is still to be said
    QString fRefusal;

    // The job's control quantities as they were when the window opened; Cancel
    // puts them back.
    struct TBackup {
        int OutputTimeCount = 1;
        std::array<double, 51> OutputTimes{};
        double StabilityParameter = 0;
        int PlaceStepInterval = 0;
        int TimeStepCount = 0;
        bool Explicit1D = false, CrankNicolson1D = false;
        int Method3D = 5;
        bool ResultsUpToDate = false;
    } fBackup;
    bool fClosing = false; // OK or Cancel: what the fields hold is settled
    void TakeBackup();
    bool fFilling = false;
};

extern TStuurgrootheden* Stuurgrootheden;

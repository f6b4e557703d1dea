#pragma once
// The axis-limit dialog: the limits of the left (Y) and bottom (X) axis of a
// plot, typed or fitted to the data once.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPJRegWdwState;
class TSpinButton;
class Tsp_XYPlot;

class TFAxisLmtsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFAxisLmtsDlg(QWidget* parent = nullptr);
    ~TFAxisLmtsDlg() override;

    // The fields from the plot's left and bottom axis.
    void LoadFrom(Tsp_XYPlot* Plot);
    // The dialog's choices applied to the plot.
    void ApplyTo(Tsp_XYPlot* Plot);

    void FormActivate();
    // OK: closes the dialog only when each typed limit is a usable number.
    void OKBtnClick();
    // Why the typed limits cannot be taken, naming the field (put in `field`);
    // empty when they can.
    QString LimitsFault(QLineEdit*& field) const;
    void cbAutoYClick();
    void cbAutoXClick();

    QGroupBox* GroupBox1; // Y axis
    QCheckBox* cbAutoY;
    QLabel* Label1; // "Max"
    QLineEdit* rseMaxY;
    TSpinButton* SpinButton1;
    QLabel* Label3; // "Min"
    QLineEdit* rseMinY;
    TSpinButton* SpinButton2;
    QGroupBox* GroupBox2; // X axis
    QCheckBox* cbAutoX;
    QLabel* Label2;
    QLineEdit* rseMaxX;
    TSpinButton* SpinButton3;
    QLabel* Label4;
    QLineEdit* rseMinX;
    TSpinButton* SpinButton4;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    TPJRegWdwState* PJRegWdwState1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// The number as the dialog writes it: "%8.3f" with the decimal separator in use.
QString AxisLimitText(double v);

// Why the text of a limit field gives no limit: no number, too large, or too
// small (below 1e-28 but not 0); empty when it gives one, then in `value`.
QString AxisLimitFault(const QString& text, double& value);

// Shows the limits dialog for the plot and applies the result.
void EditAxisLimits(Tsp_XYPlot* Plot);

// The dialog, created at its first use and kept hidden between uses.
extern TFAxisLmtsDlg* FAxisLmtsDlg;
TFAxisLmtsDlg* AxisLimitsDialog();

#pragma once
// The plot-options dialog of the 3D picture. Its left half holds the job's own
// setups (visible nodes and categories, a section range, the outer face); they
// go with the job at its next Save. Its right half holds the general setups,
// kept in the settings. Every change is applied at once: the options go into
// Model3D and the view globals and the picture is redrawn.

#include "app/gui/DialogSupport.h"
#include "app/gui/WindowTexts.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class TSpinButton;

class TCalidrexZichtBareKnopen : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TCalidrexZichtBareKnopen(QWidget* parent = nullptr);
    ~TCalidrexZichtBareKnopen() override;

    // ---- job-dependent setups
    void BitBtn1Click();             // Apply the node list
    void BitBtn4Click();             // Apply the category list
    void SpinButtonStep(int step);   // one category, shown by itself
    void ComboBox1Change();          // section axis chosen
    void ComboBox1Click();           // the user picked an axis
    void CheckBox14Click();          // "half way"
    void BitBtn5Click();             // Apply the section
    void BitBtn6Click();             // Apply the outer face
    void CheckBox5Click();           // outer periphery only
    void CheckBox11Click();          // contour lines

    // Options into the model, the view globals and the settings; redraw.
    void ApplyPlotOptions();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildJobSetups(QGroupBox* box);
    int BuildSectionRows(QGroupBox* box, QGridLayout* grid, int row);
    void BuildGeneralSetups(QGroupBox* box);
    void SetDialogCaptions();
    void LoadOptions();
    void ShowModelExtent();
    void ShowSectionLimits();
    bool ReadSectionLimits();
    bool ApplyVisibleNodes();
    bool ApplyVisibleCategories();
    void ShowSpinCategory();
    void StringGrid1Edited(QTableWidgetItem* item);
    void OptionClicked(QCheckBox* box);
    void FontClick();
    QCheckBox* NewOption(QWidget* parent, const char* name, int text);
    // Marks the job changed when its file would now differ from the file at
    // the dialog's creation.
    void NoteJobSetups() const;
    // A job setup applied by the user: the view shown becomes the job's, and
    // the job is marked changed when that changes its file.
    struct TJobSetupApplied {
        explicit TJobSetupApplied(TCalidrexZichtBareKnopen& dialog);
        ~TJobSetupApplied();
        TJobSetupApplied(const TJobSetupApplied&) = delete;
        TJobSetupApplied& operator=(const TJobSetupApplied&) = delete;
        TCalidrexZichtBareKnopen& Dialog;
    };

    TWindowTexts Texts; // set again in the new language when it changes
    bool TemperatureMode = false;
    bool Loading = false;
    bool fSized = false; // sized and placed at its first showing
    QBoxLayout* fHalves = nullptr; // the job's and the general setups
    bool Rasterlijn = false;
    QByteArray StoredJob; // the job file as it stood once the dialog was made
    int SpinButtonIndex = 0;

    QLineEdit* Edit1 = nullptr;   // node list
    QLineEdit* Edit2 = nullptr;   // category list
    QLabel* Label4 = nullptr;     // node count
    QLabel* Label7 = nullptr;     // category count
    QLabel* Label12 = nullptr;    // the section's planes, under StringGrid1
    QLabel* Label17 = nullptr;    // number of the spin button's category
    QFrame* Shape1 = nullptr;     // colour of the spin button's category
    QWidget* CategoryPanel = nullptr;
    TSpinButton* SpinButton1 = nullptr;
    QComboBox* ComboBox1 = nullptr; // section axis
    QComboBox* ComboBox2 = nullptr; // outer face
    QComboBox* ComboBox3 = nullptr; // node diameter
    QTableWidget* StringGrid1 = nullptr; // section limits, editable
    QTableWidget* StringGrid2 = nullptr; // model extent, read only
    QCheckBox* CheckBox[22]{};           // CheckBox1..CheckBox21
    QRadioButton* RadioButton1 = nullptr; // portrait
    QRadioButton* RadioButton2 = nullptr; // landscape
};

// Closes an open dialog and opens a new one.
TCalidrexZichtBareKnopen* OpenCalidrexZichtBareKnopen();

// The boundary-condition editor: showing and storing a side, the curve choice
// and the panels it shows, backup, copy, OK, Cancel, closing and the graph link.
#include "editors/CalidrexRandvoorwaarden.h"

#include "app/FireCurves.h"
#include "app/JobChecks.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/MainCommands.h"
#include "app/gui/Picture3DHooks.h"
#include "app/gui/SpinEdit.h"
#include "controls/LBLEFFCT.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

#include <algorithm>

// The state the editor started from. MakeBackup fills it, HasUnconfirmedChanges compares the
// current state with it, and RestoreBackup writes it back on Cancel.
TBoundaryBackup BoundaryBackup;

namespace {

// The duration CurveSelected stores for RadioButton12's curve when the record's duration is not
// above zero.
constexpr int HcmDefaultDuration = 120;

// A checked auto-exclusive radio button cannot be unchecked with setChecked(false), so exclusivity
// is switched off around the call. This lets a side show no curve checked at all.
void UncheckAll(std::initializer_list<QRadioButton*> buttons)
{
    for (QRadioButton* b : buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

} // namespace

void TRandvoorwaarden::ConnectHandlers()
{
    RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    // All nine temperature curve buttons share one handler. The list order matches
    // TemperatureCode's.
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton11,
                            RadioButton12, RadioButton14, RadioButton15})
        connect(b, &QRadioButton::clicked, this, [this, b] { TemperatureButtonClick(b); });
    for (QRadioButton* b : {RadioButton6, RadioButton7, RadioButton8})
        connect(b, &QRadioButton::clicked, this, [this, b] { RadiationButtonClick(b); });
    connect(RadioButton9, &QRadioButton::clicked, this, &TRandvoorwaarden::RadioButton9Click);
    connect(RadioButton10, &QRadioButton::clicked, this, &TRandvoorwaarden::RadioButton10Click);
    connect(RadioButton13, &QRadioButton::clicked, this, &TRandvoorwaarden::RadioButton13Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox2Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox5Click);
    connect(TabSet1, &QTabBar::currentChanged, this, &TRandvoorwaarden::TabSet1Change);
    connect(BitBtn4, &QPushButton::clicked, this, &TRandvoorwaarden::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TRandvoorwaarden::BitBtn5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TRandvoorwaarden::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TRandvoorwaarden::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);

    // Each defined field's exit is keyed by its edit. Pointers into fFields are kept, so fFields
    // must be complete before this and must not change afterwards.
    for (const TField& f : fFields) {
        const TField* field = &f;
        fExits[f.Edit] = [this, field] { FieldExit(*field); };
    }
    // Edits and tables outside fFields get their own exit handlers.
    fExits[MaskEdit26] = [this] { MaskEdit26Exit(); };
    fExits[LabeledEdit2] = [this] { LabeledEdit2Exit(); };
    fExits[HyperGrid1] = [this] { HyperGrid1Exit(); };
    fExits[HyperGrid2] = [this] { HyperGrid2Exit(); };
    // eventFilter sees the FocusOut of objects with an exit only through this filter. The map's
    // keys are const, hence the const_cast.
    for (const auto& exit : fExits)
        const_cast<QObject*>(exit.first)->installEventFilter(this);

    // Number fields of the sine, half-sine, hydrocarbon and back-radiation panels
    // keep only the characters of a number.
    for (QLineEdit* e : {MaskEdit9, MaskEdit10, MaskEdit11, MaskEdit12, MaskEdit13, MaskEdit14, MaskEdit15,
                         MaskEdit20, MaskEdit21, MaskEdit22, MaskEdit23, MaskEdit24, MaskEdit25, MaskEdit26}) {
        // textEdited fires only for user edits, not for setText. The filtered text written back
        // therefore does not trigger this again, and values the editor shows are left alone.
        connect(e, &QLineEdit::textEdited, this, [e](const QString& typed) {
            QString s = typed;
            FilterRealText(s);
            if (s != typed)
                e->setText(s);
        });
    }

    SpinEdit2->OnChange = [this] { SpinEdit2Change(); };
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    // On leaving a count field, its text is reset to the count in the record of the side shown.
    SpinEdit2->OnExit = [this] { PointCountExit(SpinEdit2, Record().WillekeurigTempVerloop.NPUNTENL); };
    SpinEdit1->OnExit = [this] { PointCountExit(SpinEdit1, Record().WillekeurigStralingVerloop.NPUNTENSTR); };
    // Each typed cell stores its number and the whole table is read into the record, so the graph
    // follows every cell. Changes the editor makes under fFilling are ignored.
    connect(HyperGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (fFilling)
            return;
        TableCellTyped(item);
        HyperGrid1Exit();
    });
    connect(HyperGrid2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (fFilling)
            return;
        TableCellTyped(item);
        HyperGrid2Exit();
    });
    ArrangeFaces();
}

int TRandvoorwaarden::Side() const
{
    // The index ShowSide last read from the tab. TabSet1Change stores this side before showing the
    // new one.
    return fShownSide;
}

// ---------------------------------------------------------------------------
// Curves and panels

QRadioButton* TRandvoorwaarden::CheckedTemperatureButton() const
{
    // The first checked curve button, or null when none is checked, as on a side whose curve code
    // is outside the known range.
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton11,
                            RadioButton12, RadioButton14, RadioButton15})
        if (b->isChecked())
            return b;
    return nullptr;
}

int TRandvoorwaarden::TemperatureCode(const QRadioButton* Button) const
{
    const QRadioButton* const byCode[] = {RadioButton1,  RadioButton2,  RadioButton3,  RadioButton4, RadioButton5,
                                          RadioButton11, RadioButton12, RadioButton14, RadioButton15};
    // A button's code is its position in byCode plus 1, so this list and the lists in
    // TemperaturePanel, StartTemperatureField and SelectCurveButton must keep the same order. A
    // null or unknown button gives 0.
    for (int code = CurveBlock; code <= CurveRabtZtv; ++code)
        if (byCode[code - 1] == Button)
            return code;
    return 0;
}

QFrame* TRandvoorwaarden::TemperaturePanel(const QRadioButton* Button) const
{
    // Panel12 is not a curve panel. UpdatePanels shows it only for item 2.
    QFrame* const byCode[] = {Panel1, Panel3, Panel4, Panel5, Panel7, Panel10, Panel11, Panel15, Panel18};
    const int code = TemperatureCode(Button);
    return code ? byCode[code - 1] : nullptr;
}

QLineEdit* TRandvoorwaarden::StartTemperatureField(const QRadioButton* Button) const
{
    // Only five curves have a start temperature edit. For the others, StoreFields leaves TEMPTNUL
    // as stored.
    QLineEdit* const byCode[] = {MaskEdit17, MaskEdit5, MaskEdit8, nullptr, nullptr,
                                 MaskEdit19, MaskEdit25, nullptr, nullptr};
    const int code = TemperatureCode(Button);
    return code ? byCode[code - 1] : nullptr;
}

int TRandvoorwaarden::RadiationCode() const
{
    // Gives 0 when no radiation button is checked, which StoreSide takes as keeping the stored
    // code.
    return RadioButton6->isChecked() ? RadiationBlock
         : RadioButton7->isChecked() ? RadiationTable
         : RadioButton8->isChecked() ? RadiationHalfSine
                                     : 0;
}

void TRandvoorwaarden::HideTemperaturePanels(std::initializer_list<const QWidget*> Kept)
{
    // Every panel not in Kept is hidden. A panel in Kept is left as it is, neither shown nor
    // hidden. Called with no panels, it hides all of them.
    for (QWidget* p : {Panel1, Panel3, Panel4, Panel5, Panel7, Panel10, Panel11, Panel12, Panel15, Panel18})
        if (std::find(Kept.begin(), Kept.end(), p) == Kept.end())
            p->hide();
}

// The panels follow the type of condition, the checked curves and the transfer
// condition.
void TRandvoorwaarden::UpdatePanels()
{
    // Item 0 means gas only, 1 radiation only and 2 both, matching TypeRandvoorwaarde = item + 1.
    // Example: item 2 makes gas and radiation both true, keeps the curve panel and Panel12, and
    // shows the radiation controls.
    const int item = RadioGroup2->ItemIndex();
    const bool gas = item != 1, radiation = item == 1 || item == 2;
    QRadioButton* curve = CheckedTemperatureButton();
    // Only the panels that go are hidden: one hidden and shown again would
    // take the keyboard from the box just ticked in it.
    QWidget* panel = gas && curve ? TemperaturePanel(curve) : nullptr;
    HideTemperaturePanels({panel, item == 2 ? Panel12 : nullptr});
    if (panel)
        panel->show();
    GroupBox1->setEnabled(gas);
    // The gas graph needs a checked curve other than RadioButton14.
    BitBtn4->setEnabled(gas && curve && curve != RadioButton14);

    GroupBox2->setVisible(radiation);
    BitBtn5->setVisible(radiation);
    // Only the panel of the checked radiation curve shows. None shows when radiation is not in
    // use.
    const int kind = RadiationCode();
    Panel2->setVisible(radiation && kind == RadiationBlock);
    Panel6->setVisible(radiation && kind == RadiationTable);
    Panel8->setVisible(radiation && kind == RadiationHalfSine);

    GroupBox3->setVisible(gas);
    // RadioButton10 can be chosen only for gas-only conditions. RadioGroup2Click moves a side off
    // it for the other types.
    RadioButton10->setEnabled(item == 0);
    Panel9->setVisible(gas && RadioButton9->isChecked());
    // Panel16 holds the emission field. LabeledEdit2Exit reads that field only while this panel is
    // visible.
    Panel16->setVisible(item == 0 && RadioButton9->isChecked());
    Panel12->setVisible(item == 2);

    // CheckBox4 enables the flame emission fields and switches which pictures and labels show.
    const bool flames = CheckBox4->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabeledEdit1, LabeledEdit2, Label32, Label33})
        w->setEnabled(flames);
    for (QWidget* w : std::initializer_list<QWidget*>{Image4, Label34, Label35, Label36})
        w->setVisible(flames);
    Image5->setVisible(!flames);
    Label37->setVisible(!flames);
    Label30->setEnabled(CheckBox1->isChecked());
    MaskEdit26->setEnabled(CheckBox1->isChecked());

    // Runs after the settings above, so on faces it overrides them. Radiation parts always hide,
    // and a ticked virtual edge hides all temperature input as well.
    if (fFaces) {
        // Faces carry temperature loads only; a virtual edge needs no input.
        for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, BitBtn5, Panel2, Panel6, Panel8, Panel12, Panel16})
            w->hide();
        const bool virtualEdge = CheckBox3->isChecked();
        if (virtualEdge) {
            HideTemperaturePanels();
            for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox3, Panel9})
                w->hide();
        } else {
            GroupBox1->show();
            GroupBox3->show();
        }
        LabelEffect12->setVisible(virtualEdge);
        LabelEffect13->setVisible(!virtualEdge);
    }

    // The second sine's fields show only with CheckBox2 ticked. DoubleSineCurve holds the same
    // setting.
    const bool twoCurves = CheckBox2->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label27, Label23, Label24, Label25, Label26, MaskEdit20,
                                                      MaskEdit21, MaskEdit22, MaskEdit23})
        w->setVisible(twoCurves);
}

// What choosing a curve shows besides its panel.
void TRandvoorwaarden::CurveSelected(QRadioButton* Button)
{
    // RadioButton12's duration is made positive and shown at once. The test !(duration > 0) also
    // catches a NaN.
    if (Button == RadioButton12) {
        double& duration = Record().DuurGemodificeerdeKromme;
        if (!(duration > 0))
            Put(duration, double(HcmDefaultDuration));
        MaskEdit24->setText(RealToStr(8, 8, 1, duration));
    } else if (Button == RadioButton15) {
        // Index 0 stands for RabtZtvTrain being true for this side, 1 for false.
        RadioGroup1->SetItemIndex(RabtZtvTrain[std::size_t(Side())] ? 0 : 1);
    }
}

void TRandvoorwaarden::SelectCurveButton()
{
    // A code out of range, such as a new job's right side without a curve, leaves every curve
    // button unchecked.
    const int code = Record().TEMPVERLOOP;
    QRadioButton* const byCode[] = {RadioButton1,  RadioButton2,  RadioButton3,  RadioButton4, RadioButton5,
                                    RadioButton11, RadioButton12, RadioButton14, RadioButton15};
    if (code >= CurveBlock && code <= CurveRabtZtv) {
        // CurveSelected runs as it would on a click, so a chosen RadioButton12 curve gets its
        // default duration while it is shown.
        byCode[code - 1]->setChecked(true);
        CurveSelected(byCode[code - 1]);
    } else {
        UncheckAll({RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton11,
                    RadioButton12, RadioButton14, RadioButton15});
    }
    UpdatePanels();
}

void TRandvoorwaarden::TemperatureButtonClick(QRadioButton* Button)
{
    // On a face with a virtual edge, only RadioButton12 and RadioButton14 change the curve. Other
    // clicks store nothing.
    if (fFaces && CheckBox3->isChecked() && Button != RadioButton12 && Button != RadioButton14)
        return;
    if (fFaces)
        Label45->setText(CheckBox3->isChecked() ? QString() : Button->text());
    CloseGraphWindow();
    // The code is stored at once, after the graph window has been closed, so the record and panels
    // follow the click.
    Put(Record().TEMPVERLOOP, TemperatureCode(Button));
    CurveSelected(Button);
    UpdatePanels();
}

void TRandvoorwaarden::RadiationButtonClick(QRadioButton* Button)
{
    CloseGraphWindow();
    // The radiation code is read back from the buttons, so it matches the button now checked.
    Put(Record().VERLOOPSTRALING, RadiationCode());
    UpdatePanels();
}

void TRandvoorwaarden::RadioGroup2Click()
{
    if (fFaces) {
        // Showing a face leaves its type as the job has it.
        if (!fFilling)
            Put(Record().TypeRandvoorwaarde, int(BcGasOnly));
        UpdatePanels();
        return;
    }
    const int item = RadioGroup2->ItemIndex();
    // The type counts at once, so that the graph of the side follows it.
    if (item >= 0)
        Put(Record().TypeRandvoorwaarde, item + 1);
    if (item == 0)
        GroupBox1->setTitle(LoadUIText(337));
    // Only gas-only conditions may use RadioButton10. Any other type returns to RadioButton9 and
    // clears DirectOpgelegdeTemp.
    if (item != 0) {
        RadioButton9->setChecked(true);
        Put(Record().DirectOpgelegdeTemp, false);
    }
    // When both loads apply, MaskEdit26 is shown again from the stored back radiation temperature.
    if (item == 2)
        MaskEdit26->setText(RealToStr(8, 8, 3, BackRadiationTemperature));
    UpdatePanels();
}

void TRandvoorwaarden::RadioButton9Click()
{
    // On faces the emission comes from Model3D for that face. On sides it comes from the side's
    // global.
    LabeledEdit2->setText(RealToStr(8, 8, 3, fFaces ? Model3D.EmissieOpp[std::size_t(Side())]
                                               : Side() == 0 ? EmissionLeft : EmissionRight));
    Put(Record().DirectOpgelegdeTemp, false);
    UpdatePanels();
}

void TRandvoorwaarden::RadioButton10Click()
{
    Put(Record().DirectOpgelegdeTemp, true);
    UpdatePanels();
}

void TRandvoorwaarden::CheckBox4Click()
{
    // On faces the flame setting is stored per face in Model3D. On a wall it is stored per side in
    // a global.
    if (fFaces)
        Put(Model3D.BrandInclBoltzMannStraling[std::size_t(Side())], CheckBox4->isChecked());
    else
        Put(Side() == 0 ? RadiationFlameLeft : RadiationFlameRight, CheckBox4->isChecked());
    UpdatePanels();
}

void TRandvoorwaarden::CheckBox1Click()
{
    Put(BackRadiation, CheckBox1->isChecked());
    UpdatePanels();
}

void TRandvoorwaarden::CheckBox2Click()
{
    Put(DoubleSineCurve, CheckBox2->isChecked());
    UpdatePanels();
}

void TRandvoorwaarden::CheckBox5Click()
{
    // Copied before the flag changes, so FollowRwsSettings sees the cooling flag differ and
    // rebuilds the RWS tables.
    const TTempRandvoorwaarden before = Record();
    Put(Record().RWSBrandkromme.InclAfkoelfase, CheckBox5->isChecked());
    FollowRwsSettings(before, Record());
    RefreshGraph();
}

void TRandvoorwaarden::RadioGroup1Click()
{
    const std::size_t side = std::size_t(Side());
    // Index 0 sets the side's train flag. SetRabtZtvTimes then sets that side's RABT-ZTV times.
    Put(RabtZtvTrain[side], RadioGroup1->ItemIndex() == 0);
    SetRabtZtvTimes(int(side));
    RefreshGraph();
}

// ---------------------------------------------------------------------------
// Showing and storing a side

void TRandvoorwaarden::ShowSide()
{
    // fFilling stays set until the end, so handlers triggered here by setChecked, setText and
    // SetItemIndex store nothing back. FillTable and PointCountExit leave it as they find it.
    fFilling = true;
    // fFaces chooses the tab widget. An index of -1, with no tab current, shows side 0.
    fShownSide = std::max((fFaces ? TabControl1 : TabSet1)->currentIndex(), 0);
    const std::size_t s = std::size_t(fShownSide);
    TTempRandvoorwaarden& bc = Record();
    LabelEffect13->SetCaption(LoadUIText(844));
    Zijde->setText(fFaces ? QString() : LoadUIText(s == 0 ? 1028 : 1033));

    // A type outside BcGasOnly..BcGasAndRadiation is stored as BcGasOnly before it sets the radio
    // group.
    if (bc.TypeRandvoorwaarde < BcGasOnly || bc.TypeRandvoorwaarde > BcGasAndRadiation)
        Put(bc.TypeRandvoorwaarde, int(BcGasOnly));
    RadioGroup2->SetItemIndex(bc.TypeRandvoorwaarde - 1);
    // A side or face without a curve (a new job's right side) shows none
    // checked and keeps its code until the user chooses one.
    UncheckAll({RadioButton6, RadioButton7, RadioButton8});
    QRadioButton* const radiationButtons[] = {RadioButton6, RadioButton7, RadioButton8};
    // RadiationBlock and the two codes after it map to the three buttons in order.
    if (bc.VERLOOPSTRALING >= RadiationBlock && bc.VERLOOPSTRALING <= RadiationHalfSine)
        radiationButtons[bc.VERLOOPSTRALING - RadiationBlock]->setChecked(true);

    CheckBox1->setChecked(BackRadiation);
    ShowFields(bc);
    CheckBox2->setChecked(DoubleSineCurve);
    (bc.DirectOpgelegdeTemp ? RadioButton10 : RadioButton9)->setChecked(true);
    if (!fFaces)
        CheckBox4->setChecked(s == 0 ? RadiationFlameLeft : RadiationFlameRight);
    else
        ShowFaceSide();
    CheckBox5->setChecked(bc.RWSBrandkromme.InclAfkoelfase);
    RadioGroup1->SetItemIndex(RabtZtvTrain[s] ? 0 : 1);
    // Runs after ShowFields, since CurveSelected may overwrite MaskEdit24 with a default duration.
    SelectCurveButton();
    // Runs the type logic and UpdatePanels as a click would. For sides it also stores the type
    // again, and any type other than gas only moves the side to RadioButton9.
    RadioGroup2Click();
    if (fFaces) {
        QRadioButton* curve = CheckedTemperatureButton();
        // On faces, Label45 names the curve unless the face is a virtual edge or no curve is
        // checked.
        Label45->setText(bc.VirtueleRand || !curve ? QString() : curve->text());
    }
    fFilling = false;
}

void TRandvoorwaarden::StoreSide(int Index)
{
    // The emission field is stored first. It reads nothing unless Panel16 is visible.
    LabeledEdit2Exit();
    TTempRandvoorwaarden& target = BoundaryConditions[std::size_t(Index)];
    // On faces, StoreFace stores the face data. A face with a virtual edge then gets only its
    // flag, and the rest of its record stays as it is.
    if (fFaces) {
        StoreFace(Index);
        if (CheckBox3->isChecked()) {
            Put(target.VirtueleRand, true);
            return;
        }
    }
    // The record is built on a copy and written with a single Put.
    TTempRandvoorwaarden bc = target;
    // A side of the wall keeps the flag as its job has it (nothing reads it there).
    if (fFaces)
        bc.VirtueleRand = false;
    // Controls with nothing chosen keep the stored type, curve and radiation codes.
    if (RadioGroup2->ItemIndex() >= 0)
        bc.TypeRandvoorwaarde = RadioGroup2->ItemIndex() + 1;
    if (QRadioButton* curve = CheckedTemperatureButton())
        bc.TEMPVERLOOP = TemperatureCode(curve);
    if (const int kind = RadiationCode())
        bc.VERLOOPSTRALING = kind;
    StoreFields(bc);

    // A count left as it was shown keeps the stored count, also an empty table's 0.
    const auto count = [this](TSpinEdit* spin, int stored) {
        return spin->Text().trimmed() == QString::number(stored) ? stored : PointCount(spin, false);
    };
    WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
    gas.NPUNTENL = count(SpinEdit2, gas.NPUNTENL);
    // The table is read only up to the count just set.
    ReadTable(HyperGrid1, gas.NPUNTENL, gas.XBRANDL, gas.YBRANDL);
    WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
    rad.NPUNTENSTR = count(SpinEdit1, rad.NPUNTENSTR);
    ReadTable(HyperGrid2, rad.NPUNTENSTR, rad.XBRANDSTR, rad.YBRANDSTR);
    bc.DirectOpgelegdeTemp = RadioButton10->isChecked();
    // Compared after the Put, so FollowRwsSettings rebuilds the RWS tables when the start
    // temperature, duration or cooling flag changed.
    const TTempRandvoorwaarden before = target;
    Put(target, bc);
    FollowRwsSettings(before, target);
}

void TRandvoorwaarden::TabSet1Change(int NewIndex)
{
    // Tab changes made while a side is being shown are ignored.
    if (fFilling)
        return;
    // fShownSide still names the side that was shown, so that side is stored before ShowSide reads
    // the new tab. NewIndex is not needed.
    StoreSide(fShownSide);
    ShowSide();
    RefreshGraph(); // an open load graph shows the side shown
}

// ---------------------------------------------------------------------------
// Backup, copy, OK, Cancel, closing

void TRandvoorwaarden::MakeBackup()
{
    // fOpenedRecords keeps the records as they were opened, so OK can find which faces changed.
    BoundaryBackup = TBoundaryBackup::Take();
    fOpenedRecords = BoundaryConditions;
}

bool TBoundaryBackup::SameData(const TBoundaryBackup& other) const
{
    // The flags of this copy replace the other's, so two states that differ only in JobModified or
    // ResultsUpToDate count as the same.
    TBoundaryBackup flagsAlike = other;
    flagsAlike.JobModified = JobModified;
    flagsAlike.ResultsUpToDate = ResultsUpToDate;
    return *this == flagsAlike;
}

bool TRandvoorwaarden::HasUnconfirmedChanges() const
{
    // Once OK or Cancel has decided, nothing counts as unconfirmed.
    return !fClosing && !TBoundaryBackup::Take().SameData(BoundaryBackup);
}

TBoundaryBackup TBoundaryBackup::Take()
{
    // Copies each Model3D member and global the editor can change, the side records and the two
    // job flags. RestoreBackup writes back the same set.
    TBoundaryBackup b;
    const TData3D& m = Model3D;
    b.TypeDeelOppervlak = m.TypeDeelOppervlak;
    b.AantalPolygoonPunten = m.AantalPolygoonPunten;
    b.α = m.α;
    b.β = m.β;
    b.RestVanDeRand = m.RestVanDeRand;
    b.Alpha = m.Alpha;
    b.TempLucht = m.TempLucht;
    b.TempVast = m.TempVast;
    b.EmissieOpp = m.EmissieOpp;
    b.BrandInclBoltzMannStraling = m.BrandInclBoltzMannStraling;
    b.Sides = BoundaryConditions;
    b.EmissionLeft = ::EmissionLeft;
    b.EmissionRight = ::EmissionRight;
    b.FlameEmissionLeft = ::FlameEmissionLeft;
    b.FlameEmissionRight = ::FlameEmissionRight;
    b.RadiationFlameLeft = ::RadiationFlameLeft;
    b.RadiationFlameRight = ::RadiationFlameRight;
    b.BackRadiation = ::BackRadiation;
    b.BackRadiationTemperature = ::BackRadiationTemperature;
    b.DoubleSineCurve = ::DoubleSineCurve;
    b.RabtZtvTrain = ::RabtZtvTrain;
    b.RabtZtvRiseEnd = ::RabtZtvRiseEnd;
    b.RabtZtvHoldEnd = ::RabtZtvHoldEnd;
    b.RabtZtvCoolEnd = ::RabtZtvCoolEnd;
    b.JobModified = ::JobModified;
    b.ResultsUpToDate = ::ResultsUpToDate;
    return b;
}

void TRandvoorwaarden::RestoreBackup()
{
    // Writes back everything Take copied, flags included, so Cancel leaves JobModified and
    // ResultsUpToDate as they were when the backup was made.
    const TBoundaryBackup& b = BoundaryBackup;
    TData3D& m = Model3D;
    m.TypeDeelOppervlak = b.TypeDeelOppervlak;
    m.AantalPolygoonPunten = b.AantalPolygoonPunten;
    m.α = b.α;
    m.β = b.β;
    m.RestVanDeRand = b.RestVanDeRand;
    m.Alpha = b.Alpha;
    m.TempLucht = b.TempLucht;
    m.TempVast = b.TempVast;
    m.EmissieOpp = b.EmissieOpp;
    m.BrandInclBoltzMannStraling = b.BrandInclBoltzMannStraling;
    BoundaryConditions = b.Sides;
    EmissionLeft = b.EmissionLeft;
    EmissionRight = b.EmissionRight;
    FlameEmissionLeft = b.FlameEmissionLeft;
    FlameEmissionRight = b.FlameEmissionRight;
    RadiationFlameLeft = b.RadiationFlameLeft;
    RadiationFlameRight = b.RadiationFlameRight;
    BackRadiation = b.BackRadiation;
    BackRadiationTemperature = b.BackRadiationTemperature;
    DoubleSineCurve = b.DoubleSineCurve;
    RabtZtvTrain = b.RabtZtvTrain;
    RabtZtvRiseEnd = b.RabtZtvRiseEnd;
    RabtZtvHoldEnd = b.RabtZtvHoldEnd;
    RabtZtvCoolEnd = b.RabtZtvCoolEnd;
    JobModified = b.JobModified;
    ResultsUpToDate = b.ResultsUpToDate;
}

// The whole record of the side, and the tunnel kind of its RABT-ZTV curve.
void TRandvoorwaarden::CopySide(int Source, int Target)
{
    // The target gets the source's whole record and train flag. Its RABT-ZTV times are then set
    // for its own index.
    const std::size_t s = std::size_t(Source), t = std::size_t(Target);
    Put(BoundaryConditions[t], BoundaryConditions[s]);
    Put(RabtZtvTrain[t], RabtZtvTrain[s]);
    SetRabtZtvTimes(Target);
}

void TRandvoorwaarden::RadioButton13Click()
{
    // The button works as a one-shot command: it does nothing when unchecked, and it is unchecked
    // again at the end.
    if (!RadioButton13->isChecked())
        return;
    if (LocalizedMessageDlg(LoadUIText(1015), mtWarning, mbYes | mbNo, mbNo) == mrYes) {
        // Switching to tab 0 stores the side shown and shows side 0. StoreSide(0) then stores what
        // side 0 shows, even when tab 0 was already current and no change was signalled. Switching
        // to 1 afterwards stores side 0 again and shows the copy.
        TabSet1->setCurrentIndex(0);
        StoreSide(0);
        CopySide(0, 1);
        TabSet1->setCurrentIndex(1);
    }
    RadioButton13->setChecked(false);
}

bool TRandvoorwaarden::TablesRunForward()
{
    // Checks the gas and radiation times of each record, up to MaxTablePoints points. The first
    // falling row stops the check.
    for (std::size_t s = 0; s < BoundaryConditions.size(); ++s) {
        const TTempRandvoorwaarden& bc = BoundaryConditions[s];
        const WillekeurigTempVerloopTyp& gas = bc.WillekeurigTempVerloop;
        const WillekeurigStralingVerloopTyp& rad = bc.WillekeurigStralingVerloop;
        const struct {
            int count;
            const XYBEL& times;
            QTableWidget* grid;
            int text;
        } tables[] = {{gas.NPUNTENL, gas.XBRANDL, HyperGrid1, JobText::GasTime},
                      {rad.NPUNTENSTR, rad.XBRANDSTR, HyperGrid2, JobText::RadiationTime}};
        for (const auto& t : tables) {
            int row = 0;
            // TimesFallFault returns the reason and sets row, which is taken as 1-based, since the
            // grid row selected is row - 1.
            const QString reason = TimesFallFault(std::min(t.count, MaxTablePoints),
                                                  [&t](int k) { return t.times[std::size_t(k)]; }, row);
            if (reason.isEmpty())
                continue;
            // The side or face, and the row that falls.
            (fFaces ? TabControl1 : TabSet1)->setCurrentIndex(int(s));
            t.grid->setCurrentCell(row - 1, 1);
            const int side = int(s);
            // FaceField or SideField names the field the message refers to.
            const TJobField field = fFaces ? FaceField(side, t.text, row) : SideField(side, t.text, row);
            LocalizedMessageDlg(TJobFault{field, reason}.Text(), mtError, mbOK);
            t.grid->setFocus();
            return false;
        }
    }
    return true;
}

void TRandvoorwaarden::BitBtn1Click()
{
    // Order matters. The shown fields are checked first. The side is then stored, so its tables
    // are in the record. Only then are every record's tables checked.
    if (!FieldsInUseValid())
        return;
    StoreSide(Side());
    if (!TablesRunForward())
        return;
    // A face the user changed carries the gas load the editor shows; a face
    // only looked at keeps its record as the job has it.
    if (fFaces)
        for (std::size_t f = 0; f < BoundaryConditions.size() && f < fOpenedRecords.size(); ++f)
            if (!(BoundaryConditions[f] == fOpenedRecords[f]))
                BoundaryConditions[f].TypeRandvoorwaarde = BcGasOnly;
    // The flags are set directly, not through Put.
    ResultsUpToDate = false;
    JobModified = true;
    SuppressAutoSave = false;
    // fClosing is set before CloseChecked, so HasUnconfirmedChanges reports nothing and
    // eventFilter runs no exits while the window closes.
    fClosing = true;
    CloseChecked();
}

void TRandvoorwaarden::BitBtn2Click()
{
    // The state from before opening comes back. fClosing keeps it from being questioned as an
    // unconfirmed change.
    RestoreBackup();
    fClosing = true;
    CloseChecked();
}

void TRandvoorwaarden::closeEvent(QCloseEvent* event)
{
    // The base handler may refuse the close. The graph and picture close only when it has
    // accepted.
    TCalidrexForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    fClosing = true;
    CloseGraphWindow();
    ClosePicture3D();
    if (fFaces) {
        // Showing a face in the picture is no edit of the job.
        Model3D.KeuzePlotVlak = fShownPlane;
        // The plot plane and node selection go back to what the editor saved, and the loaded part
        // is no longer drawn.
        Model3D.SelectieKnopen = fShownSelection;
        Model3D.TekenDeelOppervl = false;
    }
}

// ---------------------------------------------------------------------------
// Graph window

void TRandvoorwaarden::BitBtn4Click()
{
    // On faces the side is stored first, so the graph draws from the record as the editor shows
    // it.
    if (fFaces)
        StoreSide(Side());
    // Kinds 3 and 4 are the ones RefreshGraph treats as the editor's own graphs. An open graph
    // window is closed before the new one opens.
    GraphKind = 3;
    GraphSide = Side();
    CloseGraphWindow();
    OpenGraphWindow(this);
}

void TRandvoorwaarden::BitBtn5Click()
{
    if (fFaces)
        StoreSide(Side());
    GraphKind = 4;
    GraphSide = Side();
    CloseGraphWindow();
    OpenGraphWindow(this);
}

void TRandvoorwaarden::RefreshGraph()
{
    // Only a graph of a side's curves follows the editor; another graph (the
    // results) is not the editor's and stays as it is.
    // It is drawn again in place, so the editor keeps the keyboard.
    if (!GraphWindowOpen() || (GraphKind != 3 && GraphKind != 4))
        return;
    // GraphSide follows the side shown, so after a tab change the graph shows the new side.
    GraphSide = Side();
    RedrawGraphWindow();
}

// ---------------------------------------------------------------------------
// The main window's command

void RegisterBoundaryConditionCommand()
{
    RegisterMainCommand(CommandId::BoundaryConditionEditor, [](int) {
        // Only a change of the loads (OK) makes the results old, not a look at them.
        GraphShowsInput = true;
        // Taken before OpenInstance, so it tells whether the editor was already open before this
        // command.
        const bool open = Randvoorwaarden && !IsClosedWindow(Randvoorwaarden);
        OpenInstance(Randvoorwaarden, [] { return new TRandvoorwaarden; });
        // The loaded part of a face is shown in the picture of the grid, made
        // by the main window's grid command (which generates the grid first).
        if (Mode3D && (!open || !PlotGeometrie3D)) {
            // In 3D mode the grid picture is opened when the editor was newly opened or no
            // geometry plot is shown. Without the grid command, OpenPicture3D opens the picture
            // directly.
            if (HasMainCommand(QString::fromLatin1(CommandId::GridPicture)))
                RunMainCommand(QString::fromLatin1(CommandId::GridPicture));
            else
                OpenPicture3D(MainWindowWidget());
        }
    });
}

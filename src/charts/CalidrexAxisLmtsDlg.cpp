/*
 * A modal dialog edits the limits of a plot's left (Y) and bottom (X) axis, each either typed or
 * fitted to the data once. EditAxisLimits takes the one shared dialog from AxisLimitsDialog, fills
 * it from the plot with LoadFrom, runs it, and if it is accepted, ApplyTo writes the result back.
 * OK goes through LimitsFault, which checks each unfitted axis with AxisLimitFault and then
 * ScaleLimits. On the first fault the dialog stays open with that field focused. AxisLimitText
 * writes the numbers and StrToReal reads them back, so the fields use the decimal separator in
 * use.
 */
#include "charts/CalidrexAxisLmtsDlg.h"

#include "app/gui/ChildWindows.h"
#include "app/gui/Named.h"
#include "charts/sgr_def.h"
#include "charts/sgr_scale.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "controls/RealSpin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

// The one dialog instance; the destructor clears this pointer.
TFAxisLmtsDlg* FAxisLmtsDlg = nullptr;

namespace {

// Text numbers of the fault messages for LoadUIText. Each message takes the refused text as its
// argument, except the last, which takes the group title, the minimum and the maximum.
constexpr int TextNotANumber = 3721, TextTooLarge = 3723, TextTooSmall = 3872, TextLimitsTooFarApart = 4941;

// Adds 1 (up) or subtracts 1 (down) to the number typed in the field.
void Step(QLineEdit* edit, double delta)
{
    // The field is read with StrToReal, the delta is added and the result is rewritten in the
    // dialog's format. With a comma separator, "2,5" becomes "   3,500".
    edit->setText(AxisLimitText(StrToReal(edit->text()) + delta));
}

} // namespace

QString AxisLimitFault(const QString& text, double& value)
{
    // Read as StrToReal reads (either separator), but a text it would take for 0
    // while it is no 0 is refused.
    const QString shown = text.trimmed();
    QString t = shown;
    // Commas become points, so "1,5e3" reads as 1500.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The text must be non-empty, hold at most one point and use only these characters. "12a" is
    // refused, and so is "1,5.2", which has two points after the replacement.
    bool chars = !t.isEmpty() && t.count(QLatin1Char('.')) <= 1;
    for (const QChar c : t)
        chars = chars && QStringLiteral("+-0123456789.eE").contains(c);
    // std::from_chars does not accept a leading '+', so it is removed after the character check.
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const std::string s = t.toStdString();
    const char* end = s.data() + s.size();
    // Text that fails the character check gets an invalid_argument result, so the test below
    // reports it as not a number.
    const auto res = chars ? std::from_chars(s.data(), end, value)
                           : std::from_chars_result{s.data(), std::errc::invalid_argument};
    // The whole text must be read. "1e" stops at the 'e' and "-" yields invalid_argument, so both
    // are reported as not a number.
    if (res.ptr != end || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        return LoadUIText(TextNotANumber).arg(shown);
    // The text is read again as a long double to choose the message. Where that type has the
    // range, "1e400" gives too large and "1e-400" gives too small. If that read also fails, an
    // "e-" in the text decides.
    if (res.ec == std::errc::result_out_of_range) {
        long double wide = 0;
        const bool read = std::from_chars(s.data(), end, wide).ec == std::errc();
        const bool small = read ? std::fabs(wide) < 1 : t.contains(QLatin1String("e-"), Qt::CaseInsensitive);
        return LoadUIText(small ? TextTooSmall : TextTooLarge).arg(shown);
    }
    // For example "1e-30" is refused as too small, while "0" and "0.0" pass.
    if (value != 0 && std::fabs(value) < 1e-28) // StrToReal would make it 0
        return LoadUIText(TextTooSmall).arg(shown);
    // An empty result means the text is usable and value holds its number.
    return {};
}

QString AxisLimitText(double v)
{
    // Three decimals and a width of 8, so 12.3456 becomes "  12.346".
    QString s = QString::asprintf("%8.3f", v);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

TFAxisLmtsDlg::TFAxisLmtsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAxisLmtsDlg"));
    // The dialog has a fixed size and stays on top of other windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    // Builds one group box: the check box across three columns, then a Max row and a Min row, each
    // with a label, an edit field and a spin button. It fills the member pointers passed by
    // reference and names each widget.
    const auto group = [this](const char* name, const char* check, QCheckBox*& cb, QLabel*& lmax, QLineEdit*& emax,
                              TSpinButton*& smax, QLabel*& lmin, QLineEdit*& emin, TSpinButton*& smin,
                              const char* n1, const char* n2, const char* n3, const char* n4, const char* n5,
                              const char* n6) {
        auto* g = Named(new QGroupBox(this), name);
        cb = Named(new QCheckBox(g), check);
        lmax = Named(new QLabel(QStringLiteral("Max"), g), n1);
        emax = Named(new QLineEdit(QStringLiteral("0"), g), n2);
        smax = Named(new TSpinButton(g), n3);
        lmin = Named(new QLabel(QStringLiteral("Min"), g), n4);
        emin = Named(new QLineEdit(QStringLiteral("0"), g), n5);
        smin = Named(new TSpinButton(g), n6);
        auto* grid = new QGridLayout(g);
        grid->addWidget(cb, 0, 0, 1, 3);
        grid->addWidget(lmax, 1, 0);
        grid->addWidget(emax, 1, 1);
        grid->addWidget(smax, 1, 2);
        grid->addWidget(lmin, 2, 0);
        grid->addWidget(emin, 2, 1);
        grid->addWidget(smin, 2, 2);
        return g;
    };
    // The Y group is built first and so sits on the left in the row of groups.
    GroupBox1 = group("GroupBox1", "cbAutoY", cbAutoY, Label1, rseMaxY, SpinButton1, Label3, rseMinY, SpinButton2,
                      "Label1", "rseMaxY", "SpinButton1", "Label3", "rseMinY", "SpinButton2");
    GroupBox2 = group("GroupBox2", "cbAutoX", cbAutoX, Label2, rseMaxX, SpinButton3, Label4, rseMinX, SpinButton4,
                      "Label2", "rseMaxX", "SpinButton3", "Label4", "rseMinX", "SpinButton4");
    OKBtn = Named(new QPushButton(this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(this), "CancelBtn");
    // OK validates before it closes the dialog; Cancel rejects at once.
    connect(OKBtn, &QPushButton::clicked, this, &TFAxisLmtsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbAutoY, &QCheckBox::clicked, this, [this] { cbAutoYClick(); });
    connect(cbAutoX, &QCheckBox::clicked, this, [this] { cbAutoXClick(); });
    // Each spin button steps its own field by 1 up or down.
    SpinButton1->OnUpClick = [this](QObject*) { Step(rseMaxY, 1); };
    SpinButton1->OnDownClick = [this](QObject*) { Step(rseMaxY, -1); };
    SpinButton2->OnUpClick = [this](QObject*) { Step(rseMinY, 1); };
    SpinButton2->OnDownClick = [this](QObject*) { Step(rseMinY, -1); };
    SpinButton3->OnUpClick = [this](QObject*) { Step(rseMaxX, 1); };
    SpinButton3->OnDownClick = [this](QObject*) { Step(rseMaxX, -1); };
    SpinButton4->OnUpClick = [this](QObject*) { Step(rseMinX, 1); };
    SpinButton4->OnDownClick = [this](QObject*) { Step(rseMinX, -1); };

    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addWidget(GroupBox2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* column = new QVBoxLayout(this);
    column->addLayout(groups);
    column->addLayout(buttons);

    resize(305, 153);
    ScaleFormToScreen(this);
    // If a state keeper is created, the stored window state is restored, and the form is then kept
    // on screen. Without one, nothing is saved.
    PJRegWdwState1 = TPJRegWdwState::Create(this);
    if (PJRegWdwState1) {
        PJRegWdwState1->AutoSaveRestore = true;
        PJRegWdwState1->Options = woIgnoreState | woIgnoreSize;
        PJRegWdwState1->OnAfterWindowRestored = [this](QObject*) { KeepFormOnScreen(this); };
    }
    // The texts are set here and again on every show, so they follow the current language.
    FormActivate();
    CentreOnScreen(this); // until a stored position says otherwise
}

TFAxisLmtsDlg::~TFAxisLmtsDlg()
{
    // The global is cleared only if it points at this dialog.
    if (FAxisLmtsDlg == this)
        FAxisLmtsDlg = nullptr;
}

void TFAxisLmtsDlg::showEvent(QShowEvent* e)
{
    FormActivate();
    QDialog::showEvent(e);
}

void TFAxisLmtsDlg::FormActivate()
{
    setWindowTitle(LoadUIText(313));
    GroupBox1->setTitle(LoadUIText(314));
    GroupBox2->setTitle(LoadUIText(315));
    cbAutoY->setText(LoadUIText(316));
    // The X check box uses the same text as the Y one.
    cbAutoX->setText(cbAutoY->text());
    OKBtn->setText(LoadUIText(1179));
    CancelBtn->setText(LoadUIText(290));
    ScaleControlsForDpi(this);
}

void TFAxisLmtsDlg::cbAutoYClick()
{
    // A checked box means the axis is fitted, which disables its fields and spin buttons; an
    // unchecked box enables them.
    const bool typed = !cbAutoY->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(rseMinY), static_cast<QWidget*>(SpinButton2),
                       static_cast<QWidget*>(rseMaxY), static_cast<QWidget*>(SpinButton1)})
        w->setEnabled(typed);
}

void TFAxisLmtsDlg::cbAutoXClick()
{
    const bool typed = !cbAutoX->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(rseMinX), static_cast<QWidget*>(SpinButton4),
                       static_cast<QWidget*>(rseMaxX), static_cast<QWidget*>(SpinButton3)})
        w->setEnabled(typed);
}

QString TFAxisLmtsDlg::LimitsFault(QLineEdit*& field) const
{
    // Both axes go through the same checks, Y first.
    const struct {
        QCheckBox* Fit;
        QGroupBox* Group;
        QLineEdit* Min;
        QLineEdit* Max;
    } axes[] = {{cbAutoY, GroupBox1, rseMinY, rseMaxY}, {cbAutoX, GroupBox2, rseMinX, rseMaxX}};
    for (const auto& a : axes) {
        // The fields of a fitted axis are not checked, whatever text they hold.
        if (a.Fit->isChecked())
            continue;
        double v[2] = {0, 0};
        const std::pair<QLineEdit*, QString> fields[] = {{a.Min, QStringLiteral("Min")},
                                                         {a.Max, QStringLiteral("Max")}};
        // Min is checked before Max and the first fault wins. The message is led by the group
        // title and the field's name, for example "<title> Min: ...".
        for (int i = 0; i < 2; ++i)
            if (const QString fault = AxisLimitFault(fields[i].first->text(), v[i]); !fault.isEmpty()) {
                field = fields[i].first;
                return a.Group->title() + QLatin1Char(' ') + fields[i].second + QStringLiteral(": ") + fault;
            }
        // When ScaleLimits refuses the pair, the Max field is the one named.
        if (!ScaleLimits(v[0], v[1])) {
            field = a.Max;
            return LoadUIText(TextLimitsTooFarApart)
                .arg(a.Group->title(), a.Min->text().trimmed(), a.Max->text().trimmed());
        }
    }
    // When there is no fault, field is left untouched.
    return {};
}

void TFAxisLmtsDlg::OKBtnClick()
{
    QLineEdit* field = nullptr;
    // The field at fault is focused with its text selected, ready to retype, and the dialog stays
    // open.
    if (const QString fault = LimitsFault(field); !fault.isEmpty()) {
        LocalizedMessageDlg(fault, mtWarning, mbOK);
        field->setFocus();
        field->selectAll();
        return;
    }
    accept();
}

void TFAxisLmtsDlg::LoadFrom(Tsp_XYPlot* Plot)
{
    // Enables or disables the Y fields to match the check box as it stands now.
    cbAutoYClick();
    // The full values, also of a maximum above 1.
    rseMinY->setText(AxisLimitText(Plot->LeftAxis()->Min()));
    rseMaxY->setText(AxisLimitText(Plot->LeftAxis()->Max()));
    cbAutoXClick();
    rseMinX->setText(AxisLimitText(Plot->BottomAxis()->Min()));
    rseMaxX->setText(AxisLimitText(Plot->BottomAxis()->Max()));
}

void TFAxisLmtsDlg::ApplyTo(Tsp_XYPlot* Plot)
{
    const auto apply = [](Tsp_Axis* axis, bool fit, QLineEdit* min, QLineEdit* max) {
        if (fit) {
            axis->SetAutoMin(true);
            axis->SetAutoMax(true);
            // A fit made once: the flags go without a further re-ranging, and
            // later data changes leave the limits alone.
            axis->SetMinMax(axis->Min(), axis->Max());
        } else {
            // Both at once, so that a new minimum above the old maximum is kept.
            axis->SetMinMax(StrToReal(min->text()), StrToReal(max->text()));
        }
    };
    // Y is applied first, then X, followed by a single redraw of the plot.
    apply(Plot->LeftAxis(), cbAutoY->isChecked(), rseMinY, rseMaxY);
    apply(Plot->BottomAxis(), cbAutoX->isChecked(), rseMinX, rseMaxX);
    Plot->Invalidate();
}

TFAxisLmtsDlg* AxisLimitsDialog()
{
    // Created without a parent at first use and kept from then on.
    if (!FAxisLmtsDlg)
        FAxisLmtsDlg = new TFAxisLmtsDlg;
    return FAxisLmtsDlg;
}

void EditAxisLimits(Tsp_XYPlot* Plot)
{
    // A null plot does nothing.
    if (!Plot)
        return;
    TFAxisLmtsDlg* dlg = AxisLimitsDialog();
    dlg->LoadFrom(Plot);
    // The dialog is modal, and any result other than Accepted leaves the plot unchanged.
    if (dlg->exec() != QDialog::Accepted)
        return;
    dlg->ApplyTo(Plot);
}

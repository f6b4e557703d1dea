/*
 * A small dialog shows the category of one picked grid node and lets the user choose or type
 * another, from 1 to Model3D.NCategorien. OpenMaterialCategoryDialog sets the node and its
 * category, preselects that category and ties the dialog to its owner window. OK checks the typed
 * or chosen value and writes it into Model3D.CategorieNummer only while the 3D picture is open. It
 * then redraws the picture and closes. Cancel only closes.
 */
#include "model3d/gui/CalidrexMateriaalCatg.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/Picture3DHooks.h"
#include "app/gui/ScreenScaling.h"
#include "controls/LBLEFFCT.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int TextExisting = TextNo(941), TextNew = TextNo(942), TextOutOfRange = TextNo(943),
              TextCaption = TextNo(944);

QString ColourStyle(int category)
{
    // CategorieKleuren is 0-based while categories start at 1. A category outside the list gives
    // an empty style sheet, which clears the label's colour.
    const auto& colours = Model3D.CategorieKleuren;
    if (category < 1 || size_t(category) > colours.size())
        return QString();
    const TColor c = colours[size_t(category - 1)];
    // The low byte is red, then green, then blue: 0x0000FF gives rgb(255, 0, 0).
    return QStringLiteral("color: rgb(%1, %2, %3); font-weight: bold;").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// How wide the window must be for its title bar to show the whole caption:
// the caption in bold plus room for the icon and the buttons.
int CaptionWidth(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Ten line heights leave room for the title bar's icon and buttons.
    return metrics.horizontalAdvance(window.windowTitle()) + 10 * metrics.height();
}

} // namespace

TCalidrexMateriaalCategorie::TCalidrexMateriaalCategorie(QWidget* parent)
    : TCalidrexForm(QStringLiteral("CalidrexMateriaalCategorie"), parent)
{
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");

    auto* rows = new QGridLayout;
    rows->addWidget(Label2, 0, 0, 1, 2);
    rows->addWidget(Label3, 1, 0);
    rows->addWidget(ComboBox1, 1, 1);
    auto* form = new QVBoxLayout(this);
    form->addWidget(LabelEffect1);
    form->addLayout(rows);
    form->addStretch(1);
    form->addLayout(RightAlignedButtons({BitBtn2, BitBtn3, BitBtn1}));

    ScaleFormToScreen(this);
    RetranslateTexts();
    SetHelpContext(this, 550);
    // The list is filled once, when the dialog is built, so index i stands for category i + 1.
    for (int c = 1; c <= Model3D.NCategorien; ++c)
        ComboBox1->addItem(QString::number(c));
    ComboBox1->setCurrentIndex(0);
    adjustSize(); // as large as its contents, no larger

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TCalidrexMateriaalCategorie::ComboBox1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TCalidrexMateriaalCategorie::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TCalidrexMateriaalCategorie::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);
}

void TCalidrexMateriaalCategorie::RetranslateTexts()
{
    setWindowTitle(LoadUIText(TextCaption));
    // The minimum width is reset here so that a caption in another language still fits.
    setMinimumWidth(CaptionWidth(*this));
    LabelEffect1->SetCaption(LoadUIText(TextCaption));
    Label3->setText(LoadUIText(TextNew));
    // While Existing is still 0, Label2 keeps whatever text it already has.
    if (Existing != 0)
        Label2->setText(LoadUIText(TextExisting) + QString::number(Existing));
    SetButtonTexts(BitBtn1, LoadUIText(1179));
    SetButtonTexts(BitBtn2, LoadUIText(290));
    SetButtonTexts(BitBtn3, LoadUIText(33), LoadUIText(1223));
}

TCalidrexMateriaalCategorie::~TCalidrexMateriaalCategorie()
{
    // Only a pointer that still names this dialog is cleared, so a newer instance stays
    // registered.
    if (CalidrexMateriaalCategorie == this)
        CalidrexMateriaalCategorie = nullptr;
}

void TCalidrexMateriaalCategorie::FormActivate()
{
    ScaleControlsForDpi(this);
}

void TCalidrexMateriaalCategorie::ComboBox1Change()
{
    // An empty list gives index -1, which becomes category 0 and so an empty style.
    Label3->setStyleSheet(ColourStyle(ComboBox1->currentIndex() + 1));
    Label3->setText(LoadUIText(TextNew));
}

void TCalidrexMateriaalCategorie::BitBtn1Click()
{
    bool number = false;
    // The text is parsed rather than the index, because the box is editable and typed numbers
    // count too. A refused value keeps the dialog open.
    const long long chosen = ComboBox1->currentText().trimmed().toLongLong(&number);
    TData3D& m = Model3D;
    if (!number || chosen < 1 || chosen > m.NCategorien) {
        LocalizedMessageDlg(LoadUIText(TextOutOfRange), mtError, mbOK);
        return;
    }
    if (Picture3DOpen()) {
        const std::size_t node = Node;
        // Valid node indices are 1..size - 1, so index 0 of CategorieNummer is never written.
        if (node >= 1 && node < m.CategorieNummer.size()) {
            // Only a real change marks the job modified and the results stale, but the picture is
            // redrawn either way.
            if (m.CategorieNummer[node] != std::uint8_t(chosen)) {
                m.CategorieNummer[node] = std::uint8_t(chosen);
                JobModified = true;
                ResultsUpToDate = false;
            }
            RedrawPicture3D();
        } else {
            qWarning("Category dialog: picked node %llu lies outside the grid", (unsigned long long)node);
        }
    }
    CloseChecked();
}

void TCalidrexMateriaalCategorie::BitBtn2Click()
{
    CloseChecked();
}

TCalidrexMateriaalCategorie* OpenMaterialCategoryDialog(QWidget* owner, std::size_t node, int category)
{
    auto* dialog = ReplaceInstance(CalidrexMateriaalCategorie, [] { return new TCalidrexMateriaalCategorie; },
                                   TWindowKind::Dialog);
    dialog->Node = node;
    dialog->Existing = category;
    dialog->Label2->setText(LoadUIText(TextExisting) + QString::number(category));
    dialog->Label2->setStyleSheet(ColourStyle(category));
    // The choice starts at the node's own category: OK without a choice changes nothing.
    if (category >= 1 && category <= dialog->ComboBox1->count())
        dialog->ComboBox1->setCurrentIndex(category - 1);
    dialog->adjustSize();
    if (owner) {
        // The dialog belongs to the picture window and closes with it.
        QPointer<TCalidrexMateriaalCategorie> guard(dialog);
        // The guard skips a dialog that is already gone. Because the dialog is the connection's
        // context, the connection also ends when the dialog is destroyed.
        QObject::connect(owner, &QObject::destroyed, dialog, [guard] {
            if (guard)
                CloseWindow(guard);
        });
    }
    return dialog;
}

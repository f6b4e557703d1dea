/*
 * Shows one time-step advice in a small window. The constructor builds a label, a framed read-only
 * count field, a warning label and a single button that closes the window; the window also closes
 * when its owner object is destroyed. SetTexts runs on activation and on each retranslation. It
 * picks the texts by the one-dimensional explicit flag, then chooses one of three displays from
 * the copied advice: no advice, a clipped advice that names MaxTimeStepCount, or the advised count
 * itself. The destructor clears the global pointer only while it still points at this window.
 */
#include "app/gui/CalidrexSchattingTijdstappen.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The open advice window, if any; the dialog that asks for advice replaces or closes it through
// this pointer.
TSchattingTijdstappen* SchattingTijdstappen = nullptr;

TSchattingTijdstappen::TSchattingTijdstappen(const TTimeStepAdvice& advice, QObject& owner, QWidget* parent)
    : TCalidrexForm(QStringLiteral("SchattingTijdstappen"), parent)
    , Advice(advice)
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3 = new QLabel(Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignRight);
    // One bold font serves both the count field and the warning label below it.
    QFont bold = Edit1->font();
    bold.setBold(true);
    Edit1->setFont(bold);
    Edit1->setFixedWidth(110);
    auto* countRow = new QHBoxLayout(Panel3);
    countRow->addWidget(Label3, 1);
    countRow->addWidget(Edit1);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setFont(bold);
    Label2->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto* around = new QVBoxLayout(Panel2);
    around->addWidget(Panel3);

    BitBtn1 = NewButton(this, "BitBtn1");
    auto* buttons = RightAlignedButtons({BitBtn1});
    // The window holds no input to store, so its only button just closes it, and it is passed as
    // both dialog buttons.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    SetDialogButtons(BitBtn1, BitBtn1);

    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Panel2);
    column->addWidget(Label2);
    column->addStretch(1);
    column->addLayout(buttons);
    resize(460, 220);

    // Ties the window's life to the dialog that asked for it, so an advice does not stay on screen
    // once that dialog is gone.
    connect(&owner, &QObject::destroyed, this, [this] { close(); });
    ScaleFormToScreen(this);
    FormActivate();
}

TSchattingTijdstappen::~TSchattingTijdstappen()
{
    // Clears the pointer only while it is still registered, since another window may already hold
    // it when this one is destroyed.
    if (SchattingTijdstappen == this)
        SchattingTijdstappen = nullptr;
}

void TSchattingTijdstappen::FormActivate()
{
    SetTexts();
}

void TSchattingTijdstappen::RetranslateTexts()
{
    SetTexts();
}

void TSchattingTijdstappen::SetTexts()
{
    setWindowTitle(LoadUIText(406));
    // Explicit1D is read at each call, so the texts follow the method in force when the window is
    // shown or retranslated.
    if (Explicit1D) {
        Label1->setText(LoadUIText(407));
        Label3->setText(LoadUIText(408));
    } else {
        Label1->setText(LoadUIText(732));
        Label3->setText(LoadUIText(733));
    }
    BitBtn1->setText(LoadUIText(153));
    // The three displays exclude one another, and each branch hides and shows explicitly so that
    // running it again on the same widgets always gives a consistent state.
    if (!Advice.Available) {
        Panel3->hide();
        Panel2->hide();
        Label2->show();
        Label2->setText(LoadUIText(1427));
    } else if (Advice.Clipped) {
        Panel3->hide();
        Panel2->hide();
        Label2->show();
        // For example, if MaxTimeStepCount were 10000, the label would read text 404, then " ( <=
        // 10000 ); ", then text 405.
        Label2->setText(LoadUIText(404) + QStringLiteral(" ( <= ") + QString::number(MaxTimeStepCount)
                        + QStringLiteral(" ); ") + LoadUIText(405));
    } else {
        Label2->hide();
        Panel2->show();
        Panel3->show();
        Edit1->setText(QString::number(Advice.Count));
    }
}

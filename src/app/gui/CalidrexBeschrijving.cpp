/*
 * Edits the job's problem description in a fixed-width memo. The constructor builds the form and
 * fills the memo from ProblemText once. FormActivate only refreshes the translated texts, and OK
 * writes the memo back. The memo and ProblemText are compared as lines joined by '\n', so
 * HasUnconfirmedChanges and OKButtonClick agree on what counts as a change. Writing back marks the
 * job modified and its results stale, and both buttons close through CloseChecked.
 */
#include "app/gui/CalidrexBeschrijving.h"

#include "app/CalidrexDecla.h"
#include "app/gui/HelpContext.h"
#include "app/gui/JobTextMemo.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Global pointer to the form; the destructor resets it only while it still points at that
// instance, so a newer form assigned here is not cleared.
TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Form3"), parent)
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Memo1 = new TJobTextMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(10);
    Memo1->setFont(fixed);

    CancelButton = NewButton(this, "CancelButton");
    HelpButton = NewHelpButton(this, "HelpButton");
    OKButton = NewButton(this, "OKButton");
    connect(OKButton, &QPushButton::clicked, this, &TForm3::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TForm3::CancelButtonClick);
    SetDialogButtons(OKButton, CancelButton);

    auto* buttons = RightAlignedButtons({CancelButton, HelpButton, OKButton});
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Memo1, 1);
    column->addLayout(buttons);
    resize(620, 380);

    SetHelpContext(this, 100);
    ScaleFormToScreen(this);
    GuardClosing();
    // Filled once: text typed and not yet confirmed survives a new activation.
    Memo1->setPlainText(ProblemText.join(QLatin1Char('\n')));
    // Sets the translated texts right away, since FormActivate does nothing but retranslate.
    FormActivate();
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::FormActivate()
{
    RetranslateTexts();
}

void TForm3::RetranslateTexts()
{
    setWindowTitle(LoadUIText(333));
    setToolTip(LoadUIText(333));
    Label1->setText(LoadUIText(334));
    SetButtonTexts(CancelButton, LoadUIText(336));
    SetButtonTexts(HelpButton, LoadUIText(33), LoadUIText(1223));
    SetButtonTexts(OKButton, LoadUIText(1179));
    Memo1->setToolTip(LoadUIText(335));
}

namespace {

// The problem text as the memo holds it.
QStringList MemoLines(const QPlainTextEdit* memo)
{
    const QString text = memo->toPlainText();
    // An empty memo gives no lines rather than one empty line: "a\nb" gives {"a","b"}, while ""
    // gives {}.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

bool TForm3::HasUnconfirmedChanges() const
{
    // Compares joined text, so ProblemText {"a","b"} and a memo holding "a\nb" count as equal,
    // while a newline typed after the last line counts as a change.
    return Memo1->toPlainText() != ProblemText.join(QLatin1Char('\n'));
}

void TForm3::OKButtonClick()
{
    // The text as it was shown stays as the job has it (also a single empty line).
    if (HasUnconfirmedChanges()) {
        // Only a real change marks the job modified and its results out of date.
        ProblemText = MemoLines(Memo1);
        JobModified = true;
        ResultsUpToDate = false;
    }
    SuppressAutoSave = false;
    CloseChecked();
}

void TForm3::CancelButtonClick()
{
    // Cancel leaves ProblemText and the job flags untouched.
    CloseChecked();
}

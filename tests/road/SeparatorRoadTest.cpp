// The status bar shows the decimal separator in force at every moment. The
// number-format dialog puts the separator chosen in force at once: the
// status bar shows it from the click on, through a change of format and a
// calculation run while the dialog is open (whose report has it). Closed
// without OK, the dialog leaves the stored separator in force, and the status
// bar shows that one again.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/DialogSupport.h"
#include "report_editor/CalidrexEditor.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

class SeparatorRoad : public WallJobRoadTest {};

// A click on a radio button's mark, as the user clicks it.
void ClickItem(QRadioButton* item)
{
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(item->height() / 2, item->height() / 2));
}

} // namespace

TEST_F(SeparatorRoad, StatusBarShowsTheSeparatorInForce)
{
    StartProgram({job});
    const QString stored = QString(DecimalSeparator);
    ASSERT_EQ(stored, QStringLiteral(".")) << "the tests' system separator";
    ASSERT_EQ(form->Label4->text(), stored);

    Trigger(QStringLiteral("Uitvoerwetenschappelijkformaat1"));
    ASSERT_TRUE(WaitFor([] { return NumeriekFormaatSetUp != nullptr && NumeriekFormaatSetUp->isVisible(); }));
    QPointer<TNumeriekFormaatSetUp> dialog = NumeriekFormaatSetUp;
    // "','  as decimal separation character", then "Fixed decimal character".
    ClickItem(dialog->RadioGroup1->Item(2));
    ASSERT_TRUE(dialog->RadioGroup1->Item(2)->isChecked());
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    ClickItem(dialog->RadioGroup2->Item(2));
    ASSERT_TRUE(dialog->RadioGroup2->Item(2)->isChecked());
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    EXPECT_EQ(form->Label6->text(), LoadUIText(1115));
    Settle();
    SaveShot(Screen(), QStringLiteral("separator-chosen"));

    // Calculate with the dialog open: the report is written with commas, as
    // the status bar says, also while the dialog's timer ticks.
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    ASSERT_TRUE(WaitFor([&dialog] { return dialog && dialog->Timer1->isActive(); }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    const QByteArray report = FileBytes(EditForm->Filename);
    EXPECT_TRUE(QString::fromLatin1(report).contains(QRegularExpression(QStringLiteral("\\d,\\d\\d\\d"))));
    SaveShot(Screen(), QStringLiteral("separator-after-calculation"));

    // Closed by its frame, not OK: the separator stored before is in force and shown.
    ASSERT_TRUE(dialog);
    auto* frame = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    ASSERT_TRUE(WaitFor([&dialog] { return !dialog; }));
    EXPECT_EQ(QString(DecimalSeparator), stored);
    EXPECT_EQ(form->Label4->text(), stored);
    SaveShot(Screen(), QStringLiteral("separator-closed"));
}

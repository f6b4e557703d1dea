// Digits the user did not type survive: a grid shows its numbers in the chosen
// output format, and the saved job holds them whole, after an edit of another
// row, a generated series, rows shown again and a format changed meanwhile; a
// material loaded without mechanical points leaves nothing of the previous one.
#include "RoadSupport.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/Europa.h"
#include "editors/LayerFormWidgets.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <utility>

namespace {

class KeptDigitsRoad : public WallJobRoadTest {
protected:
    // Puts more digits into the job file than any grid shows.
    void GiveJobDigits()
    {
        QByteArray text = FileBytes(job);
        const std::pair<const char*, const char*> replaced[] = {
            // the first output time
            {"30000 7  5.00000000000000E+0000", "30000 7  5.12500000000000E+0000"},
            // point 2 of the gas-temperature tables
            {" 5.00000000000000E+0000  1.20000000000000E+0003", " 5.12500000000000E+0000  1.20043750000000E+0003"},
            // point 3 of the radiation tables, and point 4 at the same time (a table may not fall)
            {" 1.20000000000000E+0002  3.50000000000000E+0001", " 1.20062500000000E+0002  3.51250000000000E+0001"},
            {" 1.20000000000000E+0002  0.00000000000000E+0000", " 1.20062500000000E+0002  0.00000000000000E+0000"},
        };
        for (const auto& [from, to] : replaced) {
            ASSERT_TRUE(text.contains(from)) << from;
            text.replace(from, to);
        }
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    // The job as File > Save writes it.
    QByteArray Save()
    {
        Trigger(QStringLiteral("SaveItem"));
        Settle();
        return FileBytes(job);
    }

    // Output format by the number-format window: 0 scientific, 1 fixed.
    void ChooseFormat(int code)
    {
        Trigger(QStringLiteral("Uitvoerwetenschappelijkformaat1"));
        ASSERT_TRUE(WaitFor([] { return Find<TNumeriekFormaatSetUp>() != nullptr; }));
        auto* format = Find<TNumeriekFormaatSetUp>();
        format->RadioGroup2->Item(code == 0 ? 0 : 2)->click();
        format->OKButton->click();
        ASSERT_TRUE(WaitFor([] { return Find<TNumeriekFormaatSetUp>() == nullptr; }));
        ASSERT_EQ(NumberFormatCode, code);
    }

    // Types into a cell of a grid through its editor and confirms with Enter.
    void TypeInCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        Settle();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell took no keys";
        TypeKeys(editor, text);
        Key(editor, Qt::Key_Return);
        Settle();
    }

    void TypeInto(QLineEdit* edit, const QString& text)
    {
        TypeKeys(edit, text);
        Key(edit, Qt::Key_Tab);
        Settle();
    }
};

TEST_F(KeptDigitsRoad, RowsNotTypedIntoKeepTheirDigitsInTheSavedJob)
{
    GiveJobDigits();
    struct RestoreFormat {
        int code = NumberFormatCode;
        ~RestoreFormat()
        {
            NumberFormatCode = code;
            WriteNumberFormatSettings();
        }
    } restore;
    StartProgram({job});
    messages->Clear();

    // Control quantities: the last row typed, the first keeps 5.125.
    ChooseFormat(0);
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    TStuurgrootheden* d = Stuurgrootheden;
    TypeInCell(d->HyperGrid1, 6, 1, QStringLiteral("125"));
    d->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden == nullptr; }));
    QByteArray saved = Save();
    EXPECT_TRUE(saved.contains("30000 7  5.12500000000000E+0000  1.00000000000000E+0001"));
    EXPECT_TRUE(saved.contains("9.00000000000000E+0001  1.25000000000000E+0002 N"));
    SaveShot(Screen(), QStringLiteral("kept-digits-control-quantities"));

    // Generated times in the fixed format (the grid shows 0.0, 0.1, 0.1 ...):
    // the job holds them exactly and saves without a refusal.
    ChooseFormat(1);
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    d = Stuurgrootheden;
    TypeInto(d->Edit1, QStringLiteral("2"));
    TypeInto(d->Edit2, QStringLiteral("0.04"));
    d->BitBtn4->click();
    Settle();
    EXPECT_EQ(d->HyperGrid1->item(2, 1)->text().trimmed(), QStringLiteral("0.1"));
    SaveShot(Screen(), QStringLiteral("kept-digits-generated"));
    d->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden == nullptr; }));
    messages->Clear();
    saved = Save();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(saved.contains("30000 50  4.00000000000000E-0002  8.00000000000000E-0002  1.20000000000000E-0001"));

    // Boundary tables in the fixed format: radiation rows hidden and shown
    // again, the format changed while the editor is open, one cell typed.
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
    TRandvoorwaarden* b = Randvoorwaarden;
    b->RadioGroup2->Item(2)->click();
    b->RadioButton4->click();
    b->RadioButton7->click();
    Settle();
    TypeInto(b->SpinEdit1->Edit(), QStringLiteral("2"));
    TypeInto(b->SpinEdit1->Edit(), QStringLiteral("4"));
    EXPECT_EQ(b->HyperGrid2->item(2, 1)->text().trimmed(), QStringLiteral("120.06"));
    ChooseFormat(0);
    TypeInCell(b->HyperGrid1, 0, 2, QStringLiteral("20"));
    SaveShot(Screen(), QStringLiteral("kept-digits-boundary-tables"));
    b->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    saved = Save();
    EXPECT_TRUE(saved.contains(" 0.00000000000000E+0000  2.00000000000000E+0001\r\n"
                               " 5.12500000000000E+0000  1.20043750000000E+0003\r\n"));
    EXPECT_EQ(saved.count(" 1.20062500000000E+0002  3.51250000000000E+0001\r\n"), 2);

    // A material without mechanical points after concrete strengths.
    const QString material = dir.filePath(QStringLiteral("window.TempData"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/corpus/tempdata/window3d.TempData"), material));
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    TForm4* f = Form4;
    f->TabbedNotebook1->setCurrentIndex(1);
    Settle();
    f->BitBtn13->click();
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode != nullptr && VolgensEurocode->isVisible(); }));
    VolgensEurocode->BitBtn1->click();
    Settle();
    VolgensEurocode->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode == nullptr; }));
    ASSERT_EQ(f->StringGrid1->rowCount(), 12);
    files.choices.push_back(material);
    f->BitBtn16->click();
    Settle();
    SaveShot(Screen(), QStringLiteral("kept-digits-material"));
    for (const TPropertyGrid* grid : {f->HyperGrid3, f->HyperGrid6, f->StringGrid1})
        EXPECT_EQ(grid->Points(), (TPointList{{0, 0}})) << grid->objectName().toStdString();
    f->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
    for (const TPropertyTable* table : {&EModulusTable, &ExpansionTable, &CompressiveStrengthTable})
        EXPECT_EQ(std::make_pair(PropertyTemp(*table, 1, 1), PropertyValue(*table, 1, 1)), std::make_pair(0.0, 0.0));
}

} // namespace

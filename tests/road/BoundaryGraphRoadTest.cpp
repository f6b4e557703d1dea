// A point typed into a boundary table while its graph is open: the keys reach
// the cell, the job holds the value, the graph follows in place and the editor
// keeps the keyboard. Clicks and keys go through the X server.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/sgr_data.h"
#include "editors/CalidrexRandvoorwaarden.h"

#include <QApplication>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>

#include <cmath>

namespace {

class BoundaryGraphRoad : public WallJobRoadTest {
protected:
    // A left click on a cell and the text typed, then Return, as the X server delivers them.
    void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        const QPoint at = grid->viewport()->mapToGlobal(cell.center()) * ratio;
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        Settle();
        ASSERT_TRUE(Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(WaitFor([&] { return grid->currentRow() == row && grid->currentColumn() == column; }))
            << "the click did not reach the cell";
        Settle();
        ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}));
        Settle();
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        Settle();
    }

    // The y of the graph's drawn point at x, or -1 when none.
    static double GraphY(double x)
    {
        const Tsp_XYLine* line = Form2->sp_XYLine1;
        for (int i = 0; i < line->Count(); ++i)
            if (std::abs(line->GetX(i) - x) < 1e-9)
                return line->GetY(i);
        return -1;
    }

    struct TCase {
        const char* name;
        int graphButton;  // 4 gas temperature, 5 radiation
        int row;          // the table row typed into (from 0)
        double typed;
    };
};

TEST_F(BoundaryGraphRoad, TypedPointIsKeptAndDrawnWhileTheGraphIsOpen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    StartProgram({job});
    messages->Clear();
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
    TRandvoorwaarden* b = Randvoorwaarden;
    b->RadioGroup2->Item(2)->click(); // gas and radiation
    b->RadioButton4->click();         // arbitrary temperature distribution
    b->RadioButton7->click();         // arbitrary radiation
    Settle();

    const TCase cases[] = {
        {"gas temperature", 4, 1, 500},
        {"radiation", 5, 2, 47},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTableWidget* grid = c.graphButton == 4 ? b->HyperGrid1 : b->HyperGrid2;
        (c.graphButton == 4 ? b->BitBtn4 : b->BitBtn5)->click();
        ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible(); }));
        Settle();
        const TForm2* graph = Form2;
        TTempRandvoorwaarden& bc = BoundaryConditions[0];
        const double time = c.graphButton == 4 ? bc.WillekeurigTempVerloop.XBRANDL[std::size_t(c.row + 1)]
                                               : bc.WillekeurigStralingVerloop.XBRANDSTR[std::size_t(c.row + 1)];
        TypeIntoCell(grid, c.row, 2, QString::number(c.typed));
        if (HasFatalFailure())
            return;
        const double stored = c.graphButton == 4 ? bc.WillekeurigTempVerloop.YBRANDL[std::size_t(c.row + 1)]
                                                 : bc.WillekeurigStralingVerloop.YBRANDSTR[std::size_t(c.row + 1)];
        EXPECT_EQ(stored, c.typed) << "cell shows " << grid->item(c.row, 2)->text().toStdString();
        ASSERT_TRUE(Form2 != nullptr);
        EXPECT_EQ(Form2, graph) << "the graph was opened anew";
        EXPECT_EQ(GraphY(time), c.typed);
        EXPECT_EQ(QApplication::activeWindow(), form.get());
        EXPECT_TRUE(b->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(FocusedWindow(), QString::number(form->winId()));
        SaveShot(Screen(), QStringLiteral("boundary-graph-typed-") + QString::number(c.graphButton));
    }
    EXPECT_EQ(messages->Count(), 0);
}

} // namespace

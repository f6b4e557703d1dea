// A job is known by what the job reader reads, not by its first line: with
// one job open and calculated, the graph window's Tools > Print to a PDF file
// onto another job whose first line is the user's own ("MyJob") is refused
// as onto the open job, the message naming the file, and the file stays as it
// was; so is one onto a material-property file. A new file takes the print.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "charts/Calidrexgrafisch.h"
#include "charts/Calidrexsgr_sprint.h"
#include "platform/RegistryIni.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>

namespace {

class OddJobPrintRoad : public WallJobRoadTest {
protected:
    // The graph window's Tools > Print, to a PDF file at `path`, the dialog's
    // Print button pressed; false when the dialog did not come and go.
    bool PrintGraphTo(const QString& path)
    {
        QAction* print = Form2 ? Form2->findChild<QAction*>(QStringLiteral("Print1")) : nullptr;
        if (!print)
            return false;
        TMFPrintDlg* dialog = PlotPrintDialog();
        dialog->PrinterSetupDialog = [path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        dialog->Printer->setOutputFormat(QPrinter::PdfFormat);
        dialog->Printer->setOutputFileName(path);
        bool printed = false;
        OnNextModal([&printed](QWidget* modal) {
            if (auto* button = modal->findChild<QPushButton*>(QStringLiteral("btPrint"))) {
                button->click();
                printed = true;
            }
        });
        print->trigger();
        return WaitFor([&printed] { return printed && QApplication::activeModalWidget() == nullptr; });
    }
};

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

TEST_F(OddJobPrintRoad, PrintToFileOntoAJobWithAnotherFirstLineIsRefused)
{
    // The example with its first line replaced: the reader reads it as a job.
    const QString odd = dir.filePath(QStringLiteral("odd.Calidrex"));
    const QByteArray example = FileBytes(job);
    const QByteArray oddBytes = "MyJob" + example.mid(example.indexOf("\r\n"));
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(oddBytes), oddBytes.size());
    }
    StartProgram({job});
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible() && ResultsUpToDate; }, 180000));
    const QByteArray jobBytes = FileBytes(job); // as the calculation saved it
    QAction* print = Form2->findChild<QAction*>(QStringLiteral("Print1"));
    ASSERT_NE(print, nullptr);

    // The system's print dialog answered by script: Print to File (PDF), the
    // file chosen (its question whether to overwrite answered Yes).
    TMFPrintDlg* dialog = PlotPrintDialog();
    QString target;
    dialog->PrinterSetupDialog = [&target](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        return true;
    };
    const QString graph = dir.filePath(QStringLiteral("graph.pdf"));
    // A material-property file is input as well.
    const QString material = dir.filePath(QStringLiteral("concrete.TempData"));
    const QByteArray materialBytes = "Calidrex material properties for a certain material\r\nconcrete\r\n"
                                     "Specific mass\r\n2400\r\nTemperature   Heat conduction coefficients\r\n"
                                     "20 1.5\r\n";
    {
        QFile f(material);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(materialBytes), materialBytes.size());
    }
    const struct {
        const char* what;
        QString path;
        int text; // 0: printed
        QByteArray before;
    } cases[] = {
        {"another job, first line MyJob", odd, 3987, oddBytes},
        {"the open job", job, 3986, jobBytes},
        {"a material-property file", material, 3991, materialBytes},
        {"a new file", graph, 0, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target = c.path;
        dialog->Printer->setOutputFormat(QPrinter::PdfFormat);
        dialog->Printer->setOutputFileName(c.path);
        messages->Clear();
        bool printed = false;
        OnNextModal([&printed](QWidget* modal) {
            SaveShot(Screen(), QStringLiteral("odd-job-print-dialog"));
            auto* button = modal->findChild<QPushButton*>(QStringLiteral("btPrint"));
            ASSERT_NE(button, nullptr);
            button->click();
            printed = true;
        });
        print->trigger();
        ASSERT_TRUE(WaitFor([&printed] { return printed && QApplication::activeModalWidget() == nullptr; }));
        if (c.text == 0) {
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_TRUE(FileBytes(c.path).startsWith("%PDF-"));
            continue;
        }
        EXPECT_EQ(FileBytes(c.path), c.before) << "the print replaced the file";
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->messages[0].text.contains(LoadUIText(c.text).arg(ShownPath(c.path))))
            << messages->messages[0].text.toStdString();
        EXPECT_EQ(messages->messages[0].type, mtError);
    }
    SaveShot(Screen(), QStringLiteral("odd-job-print-refused"));

    // The job that was protected still reads as a job.
    form.reset();
    EXPECT_TRUE(Read1DJobFile(odd));
}

// Before it prints over a file the guard asks the job readers whether the file
// is a job: a file they do not read leaves the program as it was. The result
// graph, closed after a print over the user's notes, keeps its size as the
// size of a result graph, not of an input graph.
TEST_F(OddJobPrintRoad, PrintOverAFileThatIsNoJobLeavesTheSessionAlone)
{
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my notes\n");
    }
    StartProgram({job});
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible() && ResultsUpToDate; }, 180000));
    ASSERT_FALSE(GraphShowsInput);
    const TSession session = Session;
    for (bool input : {true, false})
        QFile::remove(TRegistryIni::GraphSizeFileName(input));
    messages->Clear();

    ASSERT_TRUE(PrintGraphTo(notes));
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_TRUE(FileBytes(notes).startsWith("%PDF-"));
    EXPECT_FALSE(GraphShowsInput);
    EXPECT_TRUE(Session == session) << "the print changed the session";

    QPointer<TForm2> graph = Form2;
    graph->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&graph] { return graph.isNull(); }));
    EXPECT_TRUE(QFileInfo::exists(TRegistryIni::GraphSizeFileName(false)));
    EXPECT_FALSE(QFileInfo::exists(TRegistryIni::GraphSizeFileName(true))) << "the result graph kept as an input graph";
}

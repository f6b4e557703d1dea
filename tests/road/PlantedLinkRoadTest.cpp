// A job folder received from someone else carries links where the program
// writes (the report -> the user's own file) and a file of the user's named
// like a growing report: Calculate writes the report in the link's place,
// leaves the file it led to and the user's file as they were, and the editor
// shows the report.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "report_editor/CalidrexEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

class PlantedLinkRoad : public WallJobRoadTest {};

void PutPlantedBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST_F(PlantedLinkRoad, CalculateReplacesALinkAtTheReportAndKeepsItsTarget)
{
    const QString precious = dir.filePath(QStringLiteral("precious.txt"));
    const QByteArray preciousBytes = "precious\n";
    PutPlantedBytes(precious, preciousBytes);
    const QString report = dir.filePath(QStringLiteral("Wall.TMU"));
    ASSERT_TRUE(QFile::link(QStringLiteral("precious.txt"), report));
    const QString notes = dir.filePath(QStringLiteral("calidrex-mynotes1.TMU.part"));
    const QByteArray notesBytes = "****   C a l i d r e x  ****\nkeep me\n";
    PutPlantedBytes(notes, notesBytes);

    StartProgram({job});
    Settle();
    messages->Clear(); // "The following file is loaded"
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    Settle();
    SaveShot(Screen(), QStringLiteral("planted-link-report"));
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");
    EXPECT_EQ(FileBytes(precious), preciousBytes) << "the report was written through the link";
    EXPECT_FALSE(QFileInfo(report).isSymLink());
    EXPECT_TRUE(FileBytes(report).startsWith("{\\rtf1"));
    EXPECT_EQ(QFileInfo(EditForm->Filename).absoluteFilePath(), QFileInfo(report).absoluteFilePath());
    EXPECT_EQ(FileBytes(notes), notesBytes) << "the user's file named like a growing report";
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.tmp")}, QDir::Files),
              QStringList{QFileInfo(notes).fileName()});
}

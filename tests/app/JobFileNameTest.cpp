// The name of the job's file, from the job's current name (the job file or its
// report) and the file the job was read from or saved to.
#include "app/CalidrexDecla.h"
#include "app/JobFileName.h"

#include <gtest/gtest.h>

#include <string>

TEST(JobFileName, IsTheFileTheJobCameFrom)
{
    struct Case {
        const char* name;   // JobFileName
        const char* onDisk; // the file read or saved last, "" for none
        bool onDisk3D;      // that file holds a three-dimensional job
        bool threeD;
        const char* file;
    };
    const Case cases[] = {
        {"/j/wall.calidrex", "", false, false, "/j/wall.calidrex"},
        {"/j/wall.TMU", "/j/wall.calidrex", false, false, "/j/wall.calidrex"},
        {"/j/wall.TMU", "", false, false, "/j/wall.Calidrex"},
        // another file, whose name differs in more than its extension
        {"/j/wall.TMU", "/j/Wall.calidrex", false, false, "/j/wall.Calidrex"},
        {"/j/wall.TMU", "/k/wall.calidrex", false, false, "/j/wall.Calidrex"},
        // a one-dimensional file never takes a three-dimensional job
        {"/j/wall.TMU", "/j/wall.calidrex", false, true, "/j/wall.Calidrex3D"},
        {"/j/slab 0.3", "/j/slab 0.3", false, true, "/j/slab 0.3.Calidrex3D"},
        {"/j/col.TMU", "/j/col.calidrex3d", true, true, "/j/col.calidrex3d"},
        {"/j/col.calidrex3d", "/j/col.Calidrex3D", true, true, "/j/col.calidrex3d"},
        {"/j/col.Calidrex3D", "", false, false, "/j/col.Calidrex"},
        {"/j.d/wall", "", false, false, "/j.d/wall.Calidrex"},
        {"Naamloos", "/j/wall.calidrex", false, false, "Naamloos"},
        // a file whose name lacks the job extension keeps all of its name
        {"/j/slab 0.3", "/j/slab 0.3", false, false, "/j/slab 0.3"},
        {"/j/slab 0.3.TMU", "/j/slab 0.3", false, false, "/j/slab 0.3"},
        {"/j/slab 0.3.TMU", "", false, false, "/j/slab 0.3.Calidrex"},
        {"/j/slab 0.4", "/j/slab 0.3", false, false, "/j/slab 0.4.Calidrex"},
        {"/j/col 2.5.TMU", "/j/col 2.5", true, true, "/j/col 2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + c.onDisk + (c.threeD ? ", 3D" : ""));
        Mode3D = c.threeD;
        JobFileOnDisk = QString::fromLatin1(c.onDisk);
        JobFileOnDisk3D = c.onDisk3D;
        EXPECT_EQ(JobFileOf(QString::fromLatin1(c.name)), QString::fromLatin1(c.file));
    }
    Mode3D = false;
    JobFileOnDisk.clear();
}

// The name typed in Save As gets the job extension unless it ends in it; the
// stem of files beside the job is the whole name without the job extension.
TEST(JobFileName, SaveNameAndStemKeepTheWholeName)
{
    struct Case {
        const char* typed;
        bool threeD;
        const char* saved;
        const char* stem;
    };
    const Case cases[] = {
        {"/j/slab 0.3", false, "/j/slab 0.3.Calidrex", "/j/slab 0.3"},
        {"/j/slab.calidrex", false, "/j/slab.calidrex", "/j/slab"},
        {"/j/slab.CALIDREX", false, "/j/slab.CALIDREX", "/j/slab"},
        {"/j/slab.Calidrex3D", false, "/j/slab.Calidrex3D.Calidrex", "/j/slab.Calidrex3D"},
        {"/j.d/slab", false, "/j.d/slab.Calidrex", "/j.d/slab"},
        {"/j/slab.", false, "/j/slab.Calidrex", "/j/slab"},
        {"/j/col 2.5", true, "/j/col 2.5.Calidrex3D", "/j/col 2.5"},
        {"/j/col.calidrex3d", true, "/j/col.calidrex3d", "/j/col"},
        {"/j/col.Calidrex", true, "/j/col.Calidrex.Calidrex3D", "/j/col.Calidrex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.threeD ? ", 3D" : ""));
        Mode3D = c.threeD;
        const QString saved = SaveNameOfJob(QString::fromLatin1(c.typed));
        EXPECT_EQ(saved, QString::fromLatin1(c.saved));
        // Saved there, the job and its report keep the name.
        JobFileOnDisk = saved;
        JobFileOnDisk3D = c.threeD;
        EXPECT_EQ(JobFileStem(saved), QString::fromLatin1(c.stem));
        EXPECT_EQ(JobFileStem(ReportFileOf(saved)), QString::fromLatin1(c.stem));
        EXPECT_EQ(JobFileOf(ReportFileOf(saved)), saved);
    }
    Mode3D = false;
    JobFileOnDisk.clear();
}

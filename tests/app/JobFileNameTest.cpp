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
        bool threeD;
        const char* file;
    };
    const Case cases[] = {
        {"/j/wall.calidrex", "", false, "/j/wall.calidrex"},
        {"/j/wall.TMU", "/j/wall.calidrex", false, "/j/wall.calidrex"},
        {"/j/wall.TMU", "", false, "/j/wall.Calidrex"},
        // another file, whose name differs in more than its extension
        {"/j/wall.TMU", "/j/Wall.calidrex", false, "/j/wall.Calidrex"},
        {"/j/wall.TMU", "/k/wall.calidrex", false, "/j/wall.Calidrex"},
        // a one-dimensional file never takes a three-dimensional job
        {"/j/wall.TMU", "/j/wall.calidrex", true, "/j/wall.Calidrex3D"},
        {"/j/col.TMU", "/j/col.calidrex3d", true, "/j/col.calidrex3d"},
        {"/j/col.calidrex3d", "/j/col.Calidrex3D", true, "/j/col.calidrex3d"},
        {"/j.d/wall", "", false, "/j.d/wall.Calidrex"},
        {"Naamloos", "/j/wall.calidrex", false, "Naamloos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + c.onDisk + (c.threeD ? ", 3D" : ""));
        Mode3D = c.threeD;
        JobFileOnDisk = QString::fromLatin1(c.onDisk);
        EXPECT_EQ(JobFileOf(QString::fromLatin1(c.name)), QString::fromLatin1(c.file));
    }
    Mode3D = false;
    JobFileOnDisk.clear();
}

// The three-dimensional job reader on any bytes. A refused file leaves the job
// as it was. Whatever it accepts has every value within its range (and so
// passes the value checks before a calculation); written, it reads back as the
// same job, and writing that again gives the same bytes.

#include "app/CalidrexDecla.h"
#include "FuzzSupport.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = FuzzInputFile(QStringLiteral("input.Calidrex3D"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzFreshState();
    const TJobData before = Job;
    if (!Read3DJobFile(input)) {
        if (!(Job == before))
            FuzzFail("a refused file changed the job");
        return 0;
    }
    if (JobFault3D())
        FuzzFail("a job that was read has a value out of its range");
    const QString first = FuzzInputFile(QStringLiteral("first.Calidrex3D"), QByteArray());
    const QString second = FuzzInputFile(QStringLiteral("second.Calidrex3D"), QByteArray());
    if (!Write3DJobFile(first))
        FuzzFail("a job that was read cannot be written");
    if (!Read3DJobFile(first))
        FuzzFail("a written job cannot be read");
    const TJobData written = Job;
    if (!Write3DJobFile(second))
        FuzzFail("a job read from a written file cannot be written");
    if (FuzzFileBytes(first) != FuzzFileBytes(second))
        FuzzFail("write, read, write changed the file");
    if (!Read3DJobFile(second) || !(Job == written))
        FuzzFail("a written job does not read back the same");
    return 0;
}

// The results part of the report of a three-dimensional job. Its node
// temperatures are shown in the 3D picture window; the report says so instead
// of printing the tables over the layers of a one-dimensional job, which a
// three-dimensional job has none of.

#include "report/ReportParts.h"

#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

namespace {

// "The temperatures of the three-dimensional calculation are not listed in this
// report:" / "the 3D picture window shows them, one tab per output time (%1 opens
// it again);" / "a double click on a grid point there shows its temperature over time."
constexpr int TextResultsNotListed = 2855, TextResultsInPicture = 2856, TextNodeHistory = 2857;
constexpr int TextOutputMenu = 42, TextGraphItem = 31;

} // namespace

namespace report {

bool Results3DAtOutputTime(int OutputIndex)
{
    if (!ContinueDocument(true))
        return false;
    if (OutputIndex != 1)
        return true;
    const QString command =
        MenuItemPath(QStringLiteral("GrafischeWeergaveRekenresultaten"), TextOutputMenu, TextGraphItem);
    TReportLines r;
    r.P();
    r.E();
    r.P() << LoadUIText(TextResultsNotListed);
    r.E();
    r.P() << LoadUIText(TextResultsInPicture).arg(command);
    r.E();
    r.P() << LoadUIText(TextNodeHistory);
    r.E();
    r.P();
    r.E();
    return Append(r);
}

bool Results3DTables()
{
    return ContinueDocument(true);
}

} // namespace report

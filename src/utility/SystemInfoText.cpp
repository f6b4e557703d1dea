/*
 * Renders a found file as one short line: its name, its size through SizeToText and its time
 * through DateTimeToFileShort, joined by spaces through FormatShortString.
 */
#include "utility/DateTime.h"
#include "utility/FormatUTF8.h"
#include "utility/SystemInfo.h"
#include "utility/TextWriter.h"

namespace qul {

std::string FindFilesToShortText(const TFindFiles& file)
{
    return FormatShortString("% % %", std::initializer_list<TVarRec>{file.Name, SizeToText(file.Size),
                                                                     DateTimeToFileShort(file.Timestamp)});
}

} // namespace qul

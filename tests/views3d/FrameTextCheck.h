#pragma once
// Reads the frame texts of a recorded 3D picture back (title band, legend
// column) and says which overlap or cross the lines of their boxes.

#include "RecordingDevice.h"

#include <QString>

#include <string>
#include <vector>

// What the frame shows besides the texts it always has.
struct TFrameTexts3D {
    QString TimeText;          // the output time, in a temperature picture
    double Min = 0, Max = 0;   // the temperature range, in a temperature picture
    QString FileName;          // the job's file name without folder; empty for none
    bool NumbersWhole = false; // every bar label shows all digits of its number
};

// A text of the frame as it is shown: whole, with fewer blanks before or after
// it, or cut at its end (marked with an ellipsis) where its box is too narrow.
bool ShownAs3D(const QString& Shown, const QString& Text);

// The faults of the frame texts recorded on Device, a picture of Width x Height
// of the current kind (PlotTemperatures3D), language and model; empty when each
// text is shown once, apart from the others and inside its box: the title, its
// second line and the temperature range left of the band's split line, the file
// name right of it inside the frame, all above the band's line (the range only
// where four lines of the smallest font fit there); the legend's headings above
// its first line, every legend text inside the column.
std::vector<std::string> FrameTextFaults3D(TRecordingDevice& Device, int Width, int Height,
                                           const TFrameTexts3D& Expected);

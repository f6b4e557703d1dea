#pragma once
// The figure size of the results editor: a percentage of the graph sizes,
// 1 to 300, stored under "EditForm"/"SchaalFactorFiguren".

#include "app/CalidrexDecla.h"

#include <QString>

inline constexpr int MinFigureScale = 1, MaxFigureScale = 300, DefaultFigureScale = 100;
// Where a step down would reach 0 or less.
inline constexpr int LowestStepFigureScale = 5;

// The size a typed text asks for: the leading digits of the text without its
// "%" signs; nothing readable or 0 gives the default; kept within the limits.
int ParseFigureScale(const QString& text);

// One spin step (+5 or -5): a result of 0 or less becomes 5; at most the maximum.
int StepFigureScale(int scale, int step);

// Pixels of a figure per design pixel: the screen height in use over the design
// height, times the figure size.
double FigureScaleFactor(int scale);

// The job as the figures of a report draw it, to tell whether the job in
// memory is still the one a report was made from: everything a job stores but
// the grid, view and results of a body (its material tables count).
TJobData JobOfFigures();

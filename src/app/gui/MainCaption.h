#pragma once
// The texts of the main window's caption and of its dimension label.

#include <QString>

// The caption of the main window begins with text 59, text 146, the version and "--".
QString MainCaptionPrefix();
// The word size of this build: " (64 bits)".
QString WordSizeText();
// "1- " or "3- " (by Mode3D), text 738 and two blanks.
QString DimensionLabelText();
// The main window's caption for a job, whichever command named it: the prefix,
// the dimension label, the word size, two blanks and the job's whole path.
QString JobCaption(const QString& Path);

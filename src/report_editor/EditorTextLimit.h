#pragma once
// How tall a text the editor shows. Qt's text layout keeps vertical positions
// in fixed-point numbers that it treats as "no limit" from about 8.4 million
// pixels on: a text taller than that makes the editor's layout loop for ever
// after a change. The editor therefore takes texts up to a height well below
// that, and tells the user about a longer one instead of hanging.

class QPaintDevice;
class QString;
class QTextDocument;

// The tallest text the editor shows, in pixels of its screen (500,000 lines of
// its 10-point text).
inline constexpr double MaxEditorTextHeight = 7.5e6;

// The height of `doc` laid out without line wrapping for `device` (the screen
// when null), in pixels, estimated from above without laying it out: every
// line as tall as the tallest font or picture of its paragraph, a table row as
// tall as its tallest cell.
double EstimatedTextHeight(const QTextDocument& doc, const QPaintDevice* device);

// A height that the text of the file `path` has at least once read into a
// document like `like` (its default font) for `device`, found from the file's
// bytes alone and fast: a line for each paragraph end and line break, in the
// font of the text before it. 0 when that tells nothing (a table, a file that
// cannot be read). Never above what EstimatedTextHeight gives for the
// document read.
double LeastFileTextHeight(const QString& path, const QTextDocument& like, const QPaintDevice* device);

// One line of the editor's 10-point text on `device`: the unit in which the
// limit is told to the user.
double EditorLineHeight(const QPaintDevice* device);

// A text `height` pixels tall in lines of that kind, rounded up.
long long EditorLines(double height, const QPaintDevice* device);

namespace EditorText {
inline constexpr int FileTooLong = 1540;  // "%1 is too long for the editor: ..."
inline constexpr int PasteTooLong = 1541; // "The text on the clipboard is too long ..."
} // namespace EditorText

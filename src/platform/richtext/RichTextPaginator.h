#pragma once
// Page formatting of a rich text: a copy of the document is laid out for one
// paint device (its resolution decides the fonts' sizes in pixels) and a text
// rectangle of a given size in that device's pixels. Each call places as many
// whole lines as fit from a character position on, draws them (or only
// measures) and returns the first character not placed.
//
// Lines wrap at the rectangle's width, also in a document whose own text
// option does not wrap (an editor without word wrap).
// Every page holds at least one line: a line taller than the rectangle (a big
// picture) is drawn alone, scaled down to fit. An empty last paragraph that
// does not fit the page is not carried to a page of its own. Page breaks of
// the paragraphs' formats are kept. Pages are drawn line by line: the text
// with its formats, pictures, paragraph backgrounds and the cell edges of
// bordered tables (no list bullets).

#include <QPointF>
#include <QSizeF>
#include <QVector>

#include <memory>

class QPaintDevice;
class QPainter;
class QTextDocument;

class TRichTextPaginator {
public:
    // `device` gives the resolution and must outlive the paginator (it is
    // measured, not drawn on); `textRect` is the text rectangle's size in its
    // pixels. Widths come from the fonts' design metrics, so two devices of
    // one resolution give the same pages.
    TRichTextPaginator(const QTextDocument& document, QPaintDevice* device, QSizeF textRect);
    ~TRichTextPaginator();
    TRichTextPaginator(const TRichTextPaginator&) = delete;
    TRichTextPaginator& operator=(const TRichTextPaginator&) = delete;

    // One past the last character position: a page that returns it was the last.
    int textLength() const;

    // Places the lines from the one holding `from` on. With a painter, draws
    // them with the rectangle's top-left corner at `topLeft` (painter
    // coordinates, the device's pixels); without, only measures. Returns the
    // first character not placed, textLength() when all are placed.
    int formatRange(int from, QPainter* painter = nullptr, QPointF topLeft = {}) const;
    // The same into a rectangle `height` high (the width stays). With
    // `mayPlaceNothing` a first line that does not fit is not placed and `from`
    // comes back; otherwise at least one line is placed. *usedHeight gets the
    // height of the lines placed (after scaling).
    int formatRange(int from, double height, bool mayPlaceNothing, QPainter* painter, QPointF topLeft,
                    double* usedHeight) const;

    // The page starts of the whole document (formatRange from 0 until the end).
    QVector<int> pageStarts() const;

private:
    struct Line {
        int position;     // first character
        double top, bottom;
        bool breakBefore; // the paragraph asks for a new page before it
        bool breakAfter;  // ... or after it (on its last line)
    };
    int lineIndexAt(int position) const;
    double drawLines(QPainter* painter, QPointF topLeft, int first, int last, double height) const;
    void drawTableGrids(QPainter& painter, int first, int last) const;

    std::unique_ptr<QTextDocument> m_doc;
    QSizeF m_rect;
    double m_scaling = 1; // the device's pixels per screen pixel
    QVector<Line> m_lines;
    int m_length = 0;
};

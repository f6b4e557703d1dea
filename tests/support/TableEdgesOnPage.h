#pragma once
// The horizontal edges of bordered tables on the first page of a PDF (pdftoppm
// and pdftotext -bbox): each table's rows equally tall, and no edge across the
// words of the paragraphs next to the tables.

#include "OutsideTool.h"

#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

// The faults found; `tables` tables of `rows` rows are expected, and the words
// that name the paragraphs next to them match `besideWords` (a pattern).
// `workFolder` takes the page image.
inline QStringList TableEdgeFaults(const QString& pdf, const QString& workFolder, int tables, int rows,
                                   const QString& besideWords)
{
    constexpr int Dpi = 110;
    const QString base = workFolder + QStringLiteral("/table-edges");
    RunOutsideTool(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("1"), pdf, base});
    const QImage page = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull())
        return {QStringLiteral("no page image")};
    // edges: dark runs longer than two inches and shorter than the footer's rules;
    // an edge two pixels thick counts once, by its first row
    QVector<int> edges;
    bool previous = false;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < page.width(); ++x) {
            run = qGray(page.pixel(x, y)) < 160 ? run + 1 : 0;
            best = std::max(best, run);
        }
        const bool edge = best > 2 * Dpi && best < 4 * Dpi;
        if (edge && !previous)
            edges << y;
        previous = edge;
    }
    QStringList faults;
    if (edges.size() != tables * (rows + 1))
        return {QStringLiteral("%1 edges found, %2 expected").arg(edges.size()).arg(tables * (rows + 1))};
    for (int t = 0; t < tables; ++t) {
        QVector<int> heights;
        for (int r = 0; r < rows; ++r)
            heights << edges[t * (rows + 1) + r + 1] - edges[t * (rows + 1) + r];
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        if (*high - *low > 1)
            faults << QStringLiteral("table %1: rows %2 to %3 pixels tall").arg(t).arg(*low).arg(*high);
    }
    const OutsideToolResult words =
        RunOutsideTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                     QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                                                 "yMax=\"([0-9.]+)\">(%1)</word>")
                                      .arg(besideWords));
    int found = 0;
    for (auto it = word.globalMatch(QString::fromStdString(words.Out)); it.hasNext(); ++found) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(1).toDouble() * Dpi / 72, bottom = m.captured(2).toDouble() * Dpi / 72;
        for (const int y : std::as_const(edges))
            if (y >= top && y <= bottom)
                faults << QStringLiteral("an edge at pixel row %1 crosses \"%2\" (rows %3 to %4)")
                              .arg(y)
                              .arg(m.captured(3))
                              .arg(top)
                              .arg(bottom);
    }
    if (found != 2 * tables)
        faults << QStringLiteral("%1 words beside the tables found, %2 expected").arg(found).arg(2 * tables);
    return faults;
}

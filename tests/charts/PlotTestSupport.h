#pragma once
// Helpers of the plot tests: a plot with a fixed font and a line series.

#include "charts/sgr_data.h"

#include <QFont>
#include <QImage>

#include <memory>

// A plot of the given size with a fixed 8-point font and a white surround.
inline std::unique_ptr<Tsp_XYPlot> MakePlot(int w = 400, int h = 300)
{
    auto plot = std::make_unique<Tsp_XYPlot>();
    plot->setObjectName(QStringLiteral("XYPlot"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(8);
    plot->setFont(f);
    plot->resize(w, h);
    plot->SetColor(Qt::white);
    return plot;
}

// A line y = x from 0 to 100 in `n` points, drawn in `color`.
inline std::unique_ptr<Tsp_XYLine> MakeDiagonal(Tsp_XYPlot* plot, const QColor& color, int n = 101)
{
    auto s = std::make_unique<Tsp_XYLine>();
    s->LineAttr().SetColor(color);
    for (int i = 0; i < n; ++i)
        s->AddXY(100.0 * i / (n - 1), 100.0 * i / (n - 1));
    s->SetPlot(plot);
    return s;
}

inline QColor Pixel(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y);
}

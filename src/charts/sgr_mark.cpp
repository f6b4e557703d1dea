/*
 * Draws a picture on the plot at the pixels its X and Y axes give for (X, Y), either at the
 * picture's own size or stretched to the point (StretchX, StretchY). A setter that changes a value
 * calls InvalidateField so the field gets redrawn. Draw does nothing without plot, axes, picture
 * or canvas, or when the box misses the field.
 */
#include "charts/sgr_mark.h"

#include <QPainter>

Tsp_ImageMarker::Tsp_ImageMarker(QObject* AOwner) : Tsp_PlotMarker(AOwner)
{
    fVisible = true;
}

void Tsp_ImageMarker::SetPicture(const QImage& v)
{
    fPicture = v;
    InvalidateField();
}

void Tsp_ImageMarker::Set(double& field, double v)
{
    if (field == v)
        return;
    field = v;
    InvalidateField();
}

void Tsp_ImageMarker::SetX(double v)
{
    Set(fOX, v);
}

void Tsp_ImageMarker::SetY(double v)
{
    Set(fOY, v);
}

void Tsp_ImageMarker::SetStretchX(double v)
{
    Set(fRX, v);
}

void Tsp_ImageMarker::SetStretchY(double v)
{
    Set(fRY, v);
}

void Tsp_ImageMarker::SetStretch(bool v)
{
    if (fStretch == v)
        return;
    fStretch = v;
    InvalidateField();
}

void Tsp_ImageMarker::Draw()
{
    if (!fPlot || !fXAx || !fYAx || fPicture.isNull())
        return;
    QPainter* c = fPlot->DrawingCanvas();
    if (!c)
        return;
    const QRect field = fPlot->FieldRect();
    QRect r;
    if (fStretch) {
        // normalized orders the corners, since a vertical axis maps larger values to smaller y.
        r = QRect(QPoint(fXAx->V2P(fOX), fYAx->V2P(fOY)), QPoint(fXAx->V2P(fRX), fYAx->V2P(fRY))).normalized();
        // GDI corners: the second corner is exclusive.
        r.setSize(r.size() - QSize(1, 1));
    } else {
        r = QRect(QPoint(fXAx->V2P(fOX), fYAx->V2P(fOY)), fPicture.size());
    }
    if (!r.intersects(field) || r.isEmpty())
        return;
    c->drawImage(r, fPicture);
}

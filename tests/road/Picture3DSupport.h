#pragma once
// Picking a node of the 3D picture as the user does, with a double click at its
// drawn place.

#include "app/CalidrexDecla.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// A node of the grid picture that a double click at its drawn place picks; -1 when none.
inline int PickableNode(TPlotGeometrie3D& w)
{
    const auto& P = NodeValuePositions;
    for (size_t k = 0; k < P.X.size() && k < Model3D.TekenenKnopen.size(); ++k) {
        if (!Model3D.TekenenKnopen[k] || P.X[k] < 0.15 * w.Picture().width())
            continue;
        w.PickAt(P.X[k], P.Y[k]);
        if (w.NodeFound() && w.KnoopNr == k)
            return int(k);
    }
    return -1;
}

inline void DoubleClick(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

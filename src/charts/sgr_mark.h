#pragma once
// A picture placed at plot coordinates, in its own size or stretched to a
// second corner.

#include "charts/sgr_def.h"

#include <QImage>

class Tsp_ImageMarker : public Tsp_PlotMarker {
    Q_OBJECT
public:
    explicit Tsp_ImageMarker(QObject* AOwner = nullptr);

    QImage Picture() const { return fPicture; }
    void SetPicture(const QImage& v);
    double X() const { return fOX; }
    void SetX(double v);
    double Y() const { return fOY; }
    void SetY(double v);
    bool Stretch() const { return fStretch; }
    void SetStretch(bool v);
    double StretchX() const { return fRX; }
    void SetStretchX(double v);
    double StretchY() const { return fRY; }
    void SetStretchY(double v);

    void Draw() override;

private:
    void Set(double& field, double v);

    double fOX = 0, fOY = 0, fRX = 1.0, fRY = 1.0;
    bool fStretch = false;
    QImage fPicture;
};

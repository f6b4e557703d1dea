/*
 * Builds test models directly in the global Model3D. MakeBoxModel3D resets the model and sets
 * coordinates, categories and colours. SetTemperatures3D must come after it, because it reads NX,
 * NY, NZ and the coordinates; it also sets OutputTimeCount. Both use NodeNumber3D's 1-based
 * numbering.
 */
#include "Model3DFixture.h"

#include <QColor>

void MakeBoxModel3D(int NX, int NY, int NZ, double LX, double LY, double LZ, int Categories)
{
    Model3D = TData3D{};
    TData3D& m = Model3D;
    m.NX = NX;
    m.NY = NY;
    m.NZ = NZ;
    m.RasterCoordinaten.assign(
        size_t(NX), std::vector<std::vector<VectorType>>(size_t(NY), std::vector<VectorType>(size_t(NZ))));
    // Nodes are spread evenly: i = 2 of n = 5 over l = 1 gives 0.5, and a single node stands at 0.
    const auto at = [](int i, int n, double l) { return n > 1 ? l * i / (n - 1) : 0.0; };
    for (int i = 0; i < NX; ++i)
        for (int j = 0; j < NY; ++j)
            for (int k = 0; k < NZ; ++k)
                m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)] = {at(i, NX, LX), at(j, NY, LY),
                                                                        at(k, NZ, LZ)};
    m.MinXCoord = m.MinYCoord = m.MinZCoord = 0;
    m.MaxXCoord = LX;
    m.MaxYCoord = LY;
    m.MaxZCoord = LZ;
    m.NCategorien = Categories;
    // Indexed by the 1-based node number, so there is one slot more than there are nodes; slot 0
    // holds 0 and every node holds 1.
    m.CategorieNummer.assign(size_t(NX) * NY * NZ + 1, 1);
    m.CategorieNummer[0] = 0;
    const TColor palette[] = {RGBColor(128, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 255),
                              RGBColor(255, 0, 255), RGBColor(0, 128, 128)};
    m.CategorieKleuren.clear();
    for (int c = 0; c < Categories; ++c)
        m.CategorieKleuren.push_back(palette[c % 5]);
    m.TekenenCategorie.assign(size_t(Categories), true);
    m.KnoopnummersIndicatie = true;
    m.DiameterKnopen = 1;
    m.KeuzePlotVlak = -1;
}

void SetTemperatures3D(int Rows, const std::function<double(double, double, double, int)>& T)
{
    TData3D& m = Model3D;
    m.TN3D.assign(size_t(Rows), std::vector<double>(size_t(m.NX) * m.NY * m.NZ + 1, 0));
    for (int r = 0; r < Rows; ++r)
        for (int i = 1; i <= m.NX; ++i)
            for (int j = 1; j <= m.NY; ++j)
                for (int k = 1; k <= m.NZ; ++k) {
                    const VectorType& p = m.RasterCoordinaten[size_t(i - 1)][size_t(j - 1)][size_t(k - 1)];
                    // Coordinates are 0-based, while temperature slots follow NodeNumber3D, so
                    // slot 0 of each row stays 0.
                    m.TN3D[size_t(r)][size_t(NodeNumber3D(i, j, k))] = T(p.x, p.y, p.z, r);
                }
    OutputTimeCount = Rows - 1;
}

int NodeNumber3D(int i, int j, int k)
{
    // k runs fastest: with NY = NZ = 3, node (2, 1, 1) gives (3 + 0) x 3 + 1 = 10.
    return ((i - 1) * Model3D.NY + (j - 1)) * Model3D.NZ + k;
}

QImage WhiteImage3D(int Width, int Height)
{
    QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    return img;
}

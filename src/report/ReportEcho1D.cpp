// Echo of the input of a one-dimensional job.

#include "report/ReportParts.h"

#include "app/ResourceLocalizer.h"

#include <algorithm>

namespace report {

// ---------------------------------------------------------------------------
// One-dimensional echo

void EchoLayerTable(TReportLines& r)
{
    // The cavity emission columns appear only when some layer is a cavity. The heading, unit and
    // ruler strings of each branch must match the row layout chosen below.
    const bool cavities = AnyCavity();
    if (cavities) {
        r.P() << Blanks(31) << LoadUIText(87);
        r.E();
        TableHead(r.P() << LoadUIText(88), "       [kg/m3]   [m]         [-]          [-]         (J/N)   [°C]",
                  "|----|---------|-------|-------------|-----------|------|----------|", 10);
    } else {
        TableHead(r.P() << LoadUIText(89), "       [kg/m3]   [m]    (J/N)   [°C]",
                  "|----|---------|-------|------|----------|", 10);
    }
    for (int L = 1; L <= Layers(); ++L) {
        // The yes letter follows the language of the texts, J in Dutch and Y otherwise; the no
        // letter is N in both.
        const QString W = LayerMax100[L] ? (DutchTexts ? QStringLiteral("J") : QStringLiteral("Y"))
                                         : QStringLiteral("N");
        r.P() << N(L) << "  " << R(LayerDensity[L], 9, 1) << " " << R(LayerThickness[L], 9, 3);
        // A cavity layer shows two emissions, the second taken from the same array at L +
        // MaxLayers. A solid layer in a table with cavities gets dash text in those columns,
        // keeping the later columns under their headings.
        if (cavities && LayerIsCavity[L])
            r << " " << R(CavityEmission[L], 9, 3) << Blanks(7) << R(CavityEmission[L + MaxLayers], 9, 3)
              << Blanks(5) << W << Blanks(3);
        else if (cavities)
            r << "     --     " << "         --        " << W << Blanks(3);
        else
            r << "  " << W << Blanks(4);
        // The start temperature ends the row in all three layouts.
        r << R(LayerStartTemperature[L], 10, 1);
        r.E();
    }
    r.P();
    r.E();
}

void EchoThermalTables(TReportLines& r)
{
    // The thermal heading is written once; each layer then gets its own table head.
    r.S(CN, 11, Blue, I | B) << LoadUIText(90);
    r.E();
    for (int L = 1; L <= Layers(); ++L) {
        r.S(CN, 10, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(91), "       [°C]      [W/(m°C)]           [°C]        [J/(kg°C)]",
                  "|----|------|--------------------||-------|------------------|", 10);
        // The layer number is written once, before the first point row.
        r.P() << N(L) << " ";
        const bool cavity = LayerIsCavity[L];
        // A cavity that only radiates gets no conductivity or specific-heat rows, only the cavity
        // line below.
        if (!(cavity && CavityRadiationOnly[L])) {
            const int nk = PointCount(ConductivityPoints, L), nc = PointCount(SpecificHeatPoints, L);
            // The rows run to the longer of the two point lists, and the shorter list is padded
            // with dash text of its column width.
            const int n = std::max(nk, nc);
            for (int p = 1; p <= n; ++p) {
                // The first row always shows the first conductivity point.
                if (p == 1 || p <= nk)
                    PropertyCell(r, ConductivityTable, L, p, p == 1 ? 1 : 5, 2, 11, 3);
                else
                    r << "        --         --     ";
                if (p <= nc)
                    PropertyCell(r, SpecificHeatTable, L, p, 9, 2, 11, 3);
                else
                    r << "            --           --";
                r.P();
                r.E();
            }
        }
        if (cavity) {
            // The cavity line picks one of two texts by CavityRadiationOnly.
            r << "  " << LoadUIText(92) << (CavityRadiationOnly[L] ? LoadUIText(93) : LoadUIText(94));
            r.E();
        }
        const LaagBeschrijving& d = At(LayerDescriptions, L);
        // Clamping the stored count reads at most MaxDescriptionLines lines and none for a
        // negative count; the lines are 1-based.
        for (int i = 1; i <= std::clamp(d.Count, 0, MaxDescriptionLines); ++i) {
            r.P() << d.Lines[size_t(i)];
            r.E();
        }
        // The dotted separator goes between layers, not after the one numbered LayerCount.
        if (L < LayerCount) {
            r.P() << Repeat('.', 62);
            r.E();
        }
    }
}

void EchoMechanicalTables(TReportLines& r)
{
    // Echo1D calls this only when the equivalent load is asked for and no layer is a cavity.
    r.P();
    r.S(CN, 11, Blue, I | B) << LoadUIText(95);
    r.E();
    for (int L = 1; L <= Layers(); ++L) {
        r.S(CN, 9, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(96),
                  "       [°C]      [N/mm2]            [°C]        [-]*1E-5            [°C]      [N/mm2]",
                  "|----|------|--------------------||-------|----------------------||--------|----------------------|",
                  9);
        r.P() << N(L) << " ";
        const int ne = PointCount(EModulusPoints, L), na = PointCount(ExpansionPoints, L),
                  ns = PointCount(CompressiveStrengthPoints, L);
        // The rows run to the longest of the three point lists, and each shorter list is padded
        // with dash text of its own width.
        const int n = std::max({ne, na, ns});
        for (int p = 1; p <= n; ++p) {
            // The first row always shows the first E-modulus point.
            if (p == 1 || p <= ne)
                PropertyCell(r, EModulusTable, L, p, p == 1 ? 1 : 5, 2, 10, 0);
            else
                r << "      --           --  ";
            if (p <= na)
                PropertyCell(r, ExpansionTable, L, p, 9, 4, 8, 2);
            else
                r << "          --          -- ";
            if (p <= ns)
                PropertyCell(r, CompressiveStrengthTable, L, p, 13, 4, 8, 2);
            else
                r << "             --         --";
            r.P();
            r.E();
        }
        if (L < LayerCount) {
            r.P() << Repeat('.', 99);
            r.E();
        }
    }
    // The reference point, external force and moment follow all layers once, not per layer.
    r.P() << LoadUIText(679) << R(ReferencePoint, 8, 3) << " [m]";
    r.E();
    r.P() << LoadUIText(682) << R(ExternalNormalForce, 8, 3) << " [kN]";
    r.E();
    r.P() << LoadUIText(683) << R(ExternalMoment, 8, 3) << " [kN.m]";
    r.E();
}

void EchoSineLines(TReportLines& r, double total, double period, double mean, double amplitude)
{
    // Written once per sine curve, and again with the second curve's values when DoubleSineCurve
    // is set.
    r.P() << LoadUIText(112) << "       [min.]   " << R(total, 9, 2);
    r.E();
    r.P() << LoadUIText(113) << "        [min.]   " << R(period, 9, 2);
    r.E();
    r.P() << LoadUIText(114) << "                              [°C]   " << R(mean, 9, 2);
    r.E();
    r.P() << LoadUIText(115) << "            [°C]   " << R(amplitude, 9, 2);
    r.E();
}

void EchoDurationAndStart(TReportLines& r, double duration, const TTempRandvoorwaarden& b)
{
    // Shared by the ISO, RWS, Eurocode hydrocarbon and HCM curves, each passing its own duration
    // field; the start value is always TEMPTNUL.
    r.P() << LoadUIText(101) << R(duration, 8, 1) << LoadUIText(102);
    r.E();
    r.P() << LoadUIText(105) << R(b.TEMPTNUL, 8, 1);
    r.E();
}

void EchoTemperatureLoad(TReportLines& r, int s, const TTempRandvoorwaarden& b)
{
    // Each curve kind writes its own lines. A kind not listed writes nothing here, but the
    // DirectOpgelegdeTemp lines below still follow.
    switch (b.TEMPVERLOOP) {
    case CurveBlock:
        r.P() << LoadUIText(99);
        r.E();
        // The block curve has its own duration field and shows LUCHTTEMP instead of TEMPTNUL.
        r.P() << LoadUIText(101) << R(b.BlokvormigTempVerloop.Qduur, 8, 1) << LoadUIText(102);
        r.E();
        r.P() << LoadUIText(100) << R(b.LUCHTTEMP, 8, 1);
        r.E();
        break;
    case CurveIso:
        r.P() << LoadUIText(103);
        r.E();
        r.P() << LoadUIText(104);
        r.E();
        EchoDurationAndStart(r, b.IsoQDUUR, b);
        break;
    case CurveRws:
        r.P() << LoadUIText(106);
        r.E();
        r.P() << LoadUIText(107);
        r.E();
        // The extra line appears only when InclAfkoelfase is set.
        if (b.RWSBrandkromme.InclAfkoelfase) {
            r.P() << "-- " << LoadUIText(1152);
            r.E();
        }
        EchoDurationAndStart(r, b.RWSBrandkromme.QDuurTan, b);
        break;
    case CurveTable: {
        r.P() << LoadUIText(108);
        r.E();
        const WillekeurigTempVerloopTyp& t = b.WillekeurigTempVerloop;
        // The point table gets the count and both coordinate arrays, in minutes and °C as its unit
        // line shows.
        EchoPointTable(r.P() << LoadUIText(109), "           [min.]         [°C]", t.NPUNTENL, t.XBRANDL, t.YBRANDL);
        break;
    }
    case CurveSine: {
        const SinusvormigTempVerloopTyp& t = b.SinusvormigTempVerloop;
        r.P() << LoadUIText(110);
        r.E();
        // With DoubleSineCurve the title gets an extra line, and the second curve's four values
        // follow under their own heading.
        if (DoubleSineCurve) {
            r.P() << LoadUIText(111);
            r.E();
        }
        EchoSineLines(r, t.TotDuurSinus, t.DUURSinus, t.TempGemSinus, t.TempAmplSinus);
        if (DoubleSineCurve) {
            r.P() << LoadUIText(116);
            r.E();
            EchoSineLines(r, t.TotDuurSinus2, t.DUURSinus2, t.TempGemSinus2, t.TempAmplSinus2);
        }
        break;
    }
    case CurveEurocodeHydrocarbon:
        r.P() << LoadUIText(117);
        r.E();
        EchoDurationAndStart(r, b.EuroCodeDuur, b);
        break;
    case CurveHcm:
        r.P() << LoadUIText(118);
        r.E();
        EchoDurationAndStart(r, b.DuurGemodificeerdeKromme, b);
        break;
    case CurveConstant:
        r.P() << LoadUIText(1031) << " [°C]  " << R(b.ConstanteTemp, 8, 1);
        r.E();
        break;
    // Only this kind uses the side index s, to choose one of two texts from RabtZtvTrain.
    case CurveRabtZtv:
        r.P() << "RABT_ZTV " << LoadUIText(1153) << "; "
              << (RabtZtvTrain[size_t(s)] ? LoadUIText(1155) : LoadUIText(1156));
        r.E();
        break;
    default:
        break;
    }
    // When DirectOpgelegdeTemp is set, two texts framed by empty lines follow, whatever the curve
    // kind.
    if (b.DirectOpgelegdeTemp) {
        r.P();
        r.E();
        r.P() << LoadUIText(119);
        r.E();
        r.P() << LoadUIText(120);
        r.E();
        r.P();
        r.E();
    }
}

// An empty line, the title of a radiation load and a thin spacing line.
void RadiationTitle(TReportLines& r, const QString& title)
{
    r.P();
    r.E();
    r.P() << title;
    r.E();
    r.S(CN, 1, Black);
    r.E();
}

void EchoRadiationLoad(TReportLines& r, const TTempRandvoorwaarden& b)
{
    // Every radiation kind, listed or not, ends with the back-radiation temperature below.
    switch (b.VERLOOPSTRALING) {
    case RadiationBlock:
        RadiationTitle(r, LoadUIText(121));
        // The block load writes its Q value, then its duration Qduur.
        r.S(CN, 10, Black) << LoadUIText(122) << R(b.BlokvormigStralingsVerloop.Q, 8, 2);
        r.E();
        r.P() << LoadUIText(101) << R(b.BlokvormigStralingsVerloop.Qduur, 8, 2) << LoadUIText(102);
        r.E();
        break;
    case RadiationTable: {
        const WillekeurigStralingVerloopTyp& t = b.WillekeurigStralingVerloop;
        RadiationTitle(r, LoadUIText(123));
        EchoPointTable(r.S(CN, 10, Black) << LoadUIText(124), "           [min.]         [kW/m2]", t.NPUNTENSTR,
                       t.XBRANDSTR, t.YBRANDSTR);
        break;
    }
    case RadiationHalfSine: {
        const HalfSinusStralingsverloopTyp& t = b.HalfSinusStralingsverloop;
        RadiationTitle(r, LoadUIText(125));
        r.S(CN, 10, Black) << LoadUIText(126) << " [min.]   " << R(t.TotDUURSinusStraling, 9, 2);
        r.E();
        r.P() << LoadUIText(127) << "                  [min.]   " << R(t.DUURSinusStraling, 9, 2);
        r.E();
        r.P() << LoadUIText(128) << "                                 [kW/m2]   " << R(t.StralingMaximum, 9, 4);
        r.E();
        break;
    }
    default:
        break;
    }
    r.P();
    r.E();
    r.P() << LoadUIText(129) << R(BackRadiationTemperature, 9, 3) << " [°C]";
    r.E();
}

void EchoSides(TReportLines& r)
{
    r.P();
    r.E();
    // Sides 0 and 1 are titled 1 and 2, and each reads its data from BoundaryConditions at that
    // index.
    for (int s = 0; s <= 1; ++s) {
        const TTempRandvoorwaarden& b = At(BoundaryConditions, s);
        r.S(CN, 12, Black, B) << LoadUIText(97) << "  " << QString::number(s + 1) << "   ***";
        r.E();
        r.S(CN, 1, Black, B);
        r.E();
        // With DirectOpgelegdeTemp the Alfa value is left out, but the same style call is still
        // made.
        if (b.DirectOpgelegdeTemp)
            r.S(CN, 10, Black);
        else
            r.S(CN, 10, Black) << LoadUIText(98) << R(b.Alfa, 7, 1);
        r.E();
        // BcGasAndRadiation writes both loads, temperature first; BcGasOnly and BcRadiationOnly
        // write one; any other type writes neither.
        if (b.TypeRandvoorwaarde == BcGasOnly || b.TypeRandvoorwaarde == BcGasAndRadiation)
            EchoTemperatureLoad(r, s, b);
        if (b.TypeRandvoorwaarde == BcRadiationOnly || b.TypeRandvoorwaarde == BcGasAndRadiation)
            EchoRadiationLoad(r, b);
        r.P();
        r.E();
    }
}

void EchoOutputTimes(TReportLines& r)
{
    r.S(CN, 10, Black) << LoadUIText(134) << QString::number(TimeStepCount);
    r.E();
    TableHead(r.P() << LoadUIText(136), LoadUIText(137), "------|------------");
    // Output times are 1-based, matching the OutputTimes index.
    for (int k = 1; k <= Count50(OutputTimeCount); ++k) {
        r.P() << N(k) << Blanks(4) << R(OutputTimes[size_t(k)], 8, 1);
        r.E();
    }
}

void EchoControl1D(TReportLines& r)
{
    r.P();
    r.E();
    r.S(CN, 12, Black, B) << LoadUIText(133);
    r.E();
    // A scheme other than the implicit one is always named; the implicit one
    // only when the user may choose.
    if (Explicit1D) {
        // Explicit1D is tested first, so if CrankNicolson1D is also set only the explicit scheme
        // is named; only it shows the stability parameter.
        r.S(CN, 10, Black, I | B) << LoadUIText(1190);
        r.E();
        r.P() << LoadUIText(135) << R(StabilityParameter, 8, 4);
        r.E();
        r.P();
        r.E();
    } else if (CrankNicolson1D) {
        r.S(CN, 10, Black, I | B) << LoadUIText(1191);
        r.E();
    } else if (MethodChoiceEnabled) {
        r.S(CN, 10, Black, I | B) << LoadUIText(1189);
        r.E();
    }
    EchoOutputTimes(r);
}

void Echo1D(TReportLines& r)
{
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(CN, 12, Black, B) << LoadUIText(85);
    r.E();
    r.S(CN, 10, Black);
    r.E();
    r.P() << LoadUIText(86) << LoadUIText(1034) << " " << R(EmissionLeft, 9, 3);
    r.E();
    // A side's flame lines: either the included text plus its flame emission, or the excluded text
    // alone.
    const auto flame = [&r](bool included, double emission) {
        if (included) {
            r.P() << LoadUIText(1139) << LoadUIText(1138);
            r.E();
            r.P() << LoadUIText(1150) << " " << R(emission, 9, 3);
            r.E();
        } else {
            r.P() << LoadUIText(1140) << LoadUIText(1138);
            r.E();
        }
    };
    flame(RadiationFlameLeft, FlameEmissionLeft);
    r.P() << LoadUIText(86) << LoadUIText(1035) << R(EmissionRight, 9, 3);
    r.E();
    flame(RadiationFlameRight, FlameEmissionRight);
    r.S(CN, 10, Black, B);
    r.E();
    EchoLayerTable(r);
    EchoThermalTables(r);
    // Any cavity leaves out the mechanical tables, even when the equivalent load is asked for.
    if (EquivalentLoadRequested && !AnyCavity())
        EchoMechanicalTables(r);
    // The boundary sides and the control settings close every one-dimensional echo.
    EchoSides(r);
    EchoControl1D(r);
}

} // namespace report

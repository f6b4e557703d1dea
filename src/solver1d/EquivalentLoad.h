#pragma once
// The equivalent temperature load of one output time: the construction as a
// fully restrained strip of unit width, stresses from restrained distortion per
// node, restrained forces and stiffnesses, and from those the equivalent mean
// temperature rise and gradient.

#include "solver1d/Solver1D.h"

// Fills StressAtOutputs[k] and NodeMinEModulus and NodeMinCompressiveStrength
// with each node's minima over outputs 1 .. k; sets SinglePassEquivalentLoad.
// The results of output k do not depend on which outputs were asked for
// before. Results (units of
// the job: m, kN, kN·m, 1/°C):
//  d   total thickness            Pn  -ExternalNormalForce     Me  ExternalMoment
//  am  mean expansion coefficient EaA thermal stiffness (first table points)
//  Nr, Mr restrained normal force and moment
//  N0, M0 the same with the first E-modulus of each layer
//  EA, ES, EI axial stiffness, its first moment about ReferencePoint, bending stiffness
//  r13, r14 corrections, always 0
// A singular stiffness (EA·EI - ES² = 0, e.g. all E-moduli zero) gives no strain
// from the external loads instead of infinities.
void ComputeEquivalentTemperatureLoad(int k, double& d, double& Pn, double& Me, double& am, double& EaA,
                                      double& Nr, double& Mr, double& N0, double& M0, double& EA, double& ES,
                                      double& EI, double& r13, double& r14);

// The fourteen results together.
struct TEquivalentLoad {
    double d = 0, Pn = 0, Me = 0, am = 0, EaA = 0, Nr = 0, Mr = 0, N0 = 0, M0 = 0, EA = 0, ES = 0, EI = 0,
           r13 = 0, r14 = 0;
};
TEquivalentLoad ComputeEquivalentTemperatureLoad(int k);

// Equivalent mean temperature rise (°C) and gradient (°C/m) of a result. Each
// is computable only when what it divides by is neither zero nor infinite: the
// rise needs EaA, the gradient the stiffness EA·EI - ES² and am.
struct TEquivalentRise {
    bool RiseComputable = false;
    double MeanRise = 0;
    bool GradientComputable = false;
    double Gradient = 0;
};
TEquivalentRise DeriveEquivalentRise(const TEquivalentLoad& r);

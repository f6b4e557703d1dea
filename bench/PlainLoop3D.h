#pragma once
// The explicit step of bench/data/corner_m5.Calidrex3D written as a plain loop,
// the yardstick of the solver's method 5 (see PlainLoop3D.cpp).

// The corner temperature (°C, node x = 0, y = 0, z = 0) after 30, 60 and
// 120 minutes; `steps` below 7200 stops early (the later entries stay 0).
struct TPlainLoopResult {
    double Corner[3] = {0, 0, 0};
};
TPlainLoopResult RunPlainLoopCorner(int steps = 7200);

// Nodes of the corner job.
inline constexpr int PlainLoopNodes = 81 * 41 * 2;

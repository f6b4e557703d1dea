#pragma once
// 2-D affine transforms of six singles, as the metafile renderer keeps them.

namespace qpdf {

struct TPdfTransform {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

inline void SetIdentityTransform(TPdfTransform& t) { t = TPdfTransform{}; }

// The transform that applies a, then b.
inline TPdfTransform MultiplyTransforms(const TPdfTransform& a, const TPdfTransform& b)
{
    return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
            a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

// m11, m22, dx, dy of t; 1, 1, 0, 0 without one.
struct TPdfScaleAndOffset {
    float ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
};
inline TPdfScaleAndOffset TransformScaleAndOffset(const TPdfTransform* t)
{
    if (!t)
        return {};
    return {t->m11, t->m22, t->dx, t->dy};
}

} // namespace qpdf

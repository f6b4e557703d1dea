/*
 * Encodes and resizes the screenshot buffer of TINVBitmap. BMP output is a 54-byte header followed
 * by the raw bottom-up rows. PNG output comes from two encoders that share BuildPng. ColourPng
 * builds a 256-entry palette with the Wu quantiser (histogram moments, prefix sums, repeated
 * variance-cutting of boxes) and maps each pixel to its nearest entry. GrayPng turns the pixels
 * gray and packs 16 levels at 4 bits each, and AsPngStr picks between the two by format and size.
 * Zoom resamples with a separable Mitchell filter whose 16.16 fixed-point weights come from
 * MakeContributors.
 */
#include "crash/KrlBitmap.h"

#include "crash/KrlZip.h"
#include "platform/SaveFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace krl {

namespace {

// Appends the low `bytes` bytes of v, least significant first, as the BMP header fields need; v =
// 0x0102 with 2 bytes appends 02 then 01.
void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Appends all four bytes of v, most significant first, as PNG stores chunk lengths, image sizes
// and checksums.
void PutBe(std::string& s, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// ---- Wu's colour quantiser ----

constexpr int Side = 33;
// 33 slots per axis: 1..32 hold the top five bits of a channel, and slot 0 stays zero, so the
// corner lookups of Vol, Bottom and Top can use 0 as the lower bound of the whole range.
constexpr int Cells = Side * Side * Side;
// Flat index with blue varying fastest; Ix(1, 2, 3) = 1089 + 66 + 3 = 1158.
inline int Ix(int r, int g, int b) { return r * Side * Side + g * Side + b; }

// A box covers the cells above r0 up to r1 on red, and likewise on green and blue, so a box from 0
// to 32 on each axis holds every slot; vol is its cell count.
struct Box {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0, vol = 0;
};

// Per cell: the pixel count, the sum of each channel and the sum of r² + g² + b². Accumulate then
// turns each table into cumulative sums from the origin.
struct Moments {
    // 64-bit sums: a large screen overflows 32-bit channel sums.
    std::vector<std::int64_t> wt, mr, mg, mb;
    std::vector<double> m2;
    Moments() : wt(Cells), mr(Cells), mg(Cells), mb(Cells), m2(Cells) {}
};

// Inclusion–exclusion over the eight corners of the cumulative table gives the box's total of m.
template <class T>
T Vol(const Box& c, const std::vector<T>& m)
{
    return m[Ix(c.r1, c.g1, c.b1)] - m[Ix(c.r1, c.g1, c.b0)] - m[Ix(c.r1, c.g0, c.b1)] +
           m[Ix(c.r1, c.g0, c.b0)] - m[Ix(c.r0, c.g1, c.b1)] + m[Ix(c.r0, c.g1, c.b0)] +
           m[Ix(c.r0, c.g0, c.b1)] - m[Ix(c.r0, c.g0, c.b0)];
}

// The part of Vol that does not depend on the cut position along `dir`.
std::int64_t Bottom(const Box& c, int dir, const std::vector<std::int64_t>& m)
{
    // dir 0 is red, 1 green, 2 blue. Bottom plus Top at pos gives the box's total with its upper
    // bound on that axis moved to pos, so Maximize computes Bottom once and needs only four
    // lookups per candidate.
    switch (dir) {
    case 0:
        return -m[Ix(c.r0, c.g1, c.b1)] + m[Ix(c.r0, c.g1, c.b0)] + m[Ix(c.r0, c.g0, c.b1)] -
               m[Ix(c.r0, c.g0, c.b0)];
    case 1:
        return -m[Ix(c.r1, c.g0, c.b1)] + m[Ix(c.r1, c.g0, c.b0)] + m[Ix(c.r0, c.g0, c.b1)] -
               m[Ix(c.r0, c.g0, c.b0)];
    default:
        return -m[Ix(c.r1, c.g1, c.b0)] + m[Ix(c.r1, c.g0, c.b0)] + m[Ix(c.r0, c.g1, c.b0)] -
               m[Ix(c.r0, c.g0, c.b0)];
    }
}

// The four corner terms that carry the upper bound on `dir`, read at pos instead.
std::int64_t Top(const Box& c, int dir, int pos, const std::vector<std::int64_t>& m)
{
    switch (dir) {
    case 0:
        return m[Ix(pos, c.g1, c.b1)] - m[Ix(pos, c.g1, c.b0)] - m[Ix(pos, c.g0, c.b1)] +
               m[Ix(pos, c.g0, c.b0)];
    case 1:
        return m[Ix(c.r1, pos, c.b1)] - m[Ix(c.r1, pos, c.b0)] - m[Ix(c.r0, pos, c.b1)] +
               m[Ix(c.r0, pos, c.b0)];
    default:
        return m[Ix(c.r1, c.g1, pos)] - m[Ix(c.r1, c.g0, pos)] - m[Ix(c.r0, c.g1, pos)] +
               m[Ix(c.r0, c.g0, pos)];
    }
}

// Sum of squared distances of the box's pixels from their mean colour: the sum of squares minus
// the squared sums over the count, with 0 for an empty box. For two values 10 and 20 on one
// channel: 500 − 900 / 2 = 50.
double Var(const Box& c, const Moments& m)
{
    const double dr = double(Vol(c, m.mr)), dg = double(Vol(c, m.mg)), db = double(Vol(c, m.mb));
    const double w = double(Vol(c, m.wt));
    if (w == 0)
        return 0;
    return Vol(c, m.m2) - (dr * dr + dg * dg + db * db) / w;
}

struct Sums {
    std::int64_t r, g, b, w;
};

// Splits the box at each cut i from first to last − 1 into the part up to i and the rest, and
// scores |sum|² / count for each side. The squared magnitudes are fixed, so the highest score
// leaves the least total variance. Cuts with an empty side are skipped; when every cut is, cut
// stays −1 and the result is 0.
double Maximize(const Box& c, int dir, int first, int last, int& cut, const Sums& whole,
                const Moments& m)
{
    const Sums base{Bottom(c, dir, m.mr), Bottom(c, dir, m.mg), Bottom(c, dir, m.mb),
                    Bottom(c, dir, m.wt)};
    double best = 0;
    cut = -1;
    for (int i = first; i < last; ++i) {
        Sums half{base.r + Top(c, dir, i, m.mr), base.g + Top(c, dir, i, m.mg),
                  base.b + Top(c, dir, i, m.mb), base.w + Top(c, dir, i, m.wt)};
        if (half.w == 0)
            continue;
        double t = (double(half.r) * half.r + double(half.g) * half.g + double(half.b) * half.b) /
                   double(half.w);
        half = {whole.r - half.r, whole.g - half.g, whole.b - half.b, whole.w - half.w};
        if (half.w == 0)
            continue;
        t += (double(half.r) * half.r + double(half.g) * half.g + double(half.b) * half.b) /
             double(half.w);
        if (t > best) {
            best = t;
            cut = i;
        }
    }
    return best;
}

// Cuts box a along the best-scoring axis into a (the lower part) and b (the upper part). When no
// axis has a cut with two non-empty sides, all three scores are 0, red wins the ties, and its cut
// of −1 makes the result false. A green or blue win means a score above 0, so that cut is set.
bool Cut(Box& a, Box& b, const Moments& m)
{
    const Sums whole{Vol(a, m.mr), Vol(a, m.mg), Vol(a, m.mb), Vol(a, m.wt)};
    int cutR = -1, cutG = -1, cutB = -1;
    const double maxR = Maximize(a, 0, a.r0 + 1, a.r1, cutR, whole, m);
    const double maxG = Maximize(a, 1, a.g0 + 1, a.g1, cutG, whole, m);
    const double maxB = Maximize(a, 2, a.b0 + 1, a.b1, cutB, whole, m);
    int dir;
    if (maxR >= maxG && maxR >= maxB) {
        dir = 0;
        if (cutR < 0)
            return false;
    } else if (maxG >= maxB)
        dir = 1;
    else
        dir = 2;
    // b keeps a's upper bounds, and the cut plane becomes a's upper and b's lower bound on the
    // chosen axis. The two boxes therefore cover disjoint cells that together make up the old box.
    b.r1 = a.r1, b.g1 = a.g1, b.b1 = a.b1;
    switch (dir) {
    case 0:
        b.r0 = a.r1 = cutR, b.g0 = a.g0, b.b0 = a.b0;
        break;
    case 1:
        b.g0 = a.g1 = cutG, b.r0 = a.r0, b.b0 = a.b0;
        break;
    default:
        b.b0 = a.b1 = cutB, b.r0 = a.r0, b.g0 = a.g0;
        break;
    }
    a.vol = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
    b.vol = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
    return true;
}

// Turns per-cell values into three-dimensional prefix sums, so each cell then holds the total of
// all cells with no larger index on any axis. `line` runs along blue, `area` adds the lines of
// earlier green rows, and the finished plane r − 1 is added last. Slot 0 on each axis is never
// written, so it stays zero.
template <class T>
void Accumulate(std::vector<T>& m)
{
    for (int r = 1; r < Side; ++r) {
        std::array<T, Side> area{};
        for (int g = 1; g < Side; ++g) {
            T line = 0;
            for (int b = 1; b < Side; ++b) {
                line += m[Ix(r, g, b)];
                area[b] += line;
                m[Ix(r, g, b)] = m[Ix(r - 1, g, b)] + area[b];
            }
        }
    }
}

// 256 palette entries (r, g, b) for the picture.
std::array<std::uint8_t, 768> WuPalette(const TINVBitmap& bmp)
{
    // Pixel bytes are blue, green, red. Each channel keeps its top five bits, shifted up one slot:
    // r = 200 gives 200 >> 3 = 25, slot 26.
    Moments m;
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        const std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < bmp.GetWidth(); ++x, p += 4) {
            const int b = p[0], g = p[1], r = p[2];
            const int i = Ix((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
            m.wt[i] += 1;
            m.mr[i] += r;
            m.mg[i] += g;
            m.mb[i] += b;
            // At most 3 × 255² = 195075, so the int expression cannot overflow.
            m.m2[i] += double(r * r + g * g + b * b);
        }
    }
    Accumulate(m.wt), Accumulate(m.mr), Accumulate(m.mg), Accumulate(m.mb), Accumulate(m.m2);

    std::array<Box, 256> cube{};
    std::array<double, 256> vv{};
    cube[0].r1 = cube[0].g1 = cube[0].b1 = Side - 1;
    int count = 256, next = 0;
    // Each pass splits the box chosen last into itself and box i. A single-cell box scores 0, as
    // does one that cannot be cut, and then i is taken again for the next box. The next box is the
    // one of largest variance, and when none is above 0 the palette stops at i + 1 entries. Two
    // flat colours in different slots stop after the first split with count 2, and one flat colour
    // gives count 1.
    for (int i = 1; i < 256; ++i) {
        if (Cut(cube[next], cube[i], m)) {
            vv[next] = cube[next].vol > 1 ? Var(cube[next], m) : 0;
            vv[i] = cube[i].vol > 1 ? Var(cube[i], m) : 0;
        } else {
            vv[next] = 0;
            --i;
        }
        next = 0;
        double best = vv[0];
        for (int k = 1; k <= i; ++k)
            if (vv[k] > best)
                best = vv[k], next = k;
        if (best <= 0) {
            count = i + 1;
            break;
        }
    }
    // Entries from count on, and those of boxes without pixels, stay 0.
    std::array<std::uint8_t, 768> pal{};
    for (int k = 0; k < count; ++k) {
        const std::int64_t w = Vol(cube[k], m.wt);
        if (w == 0)
            continue;
        // Mean channel value of the box, truncated by integer division.
        pal[3 * k] = std::uint8_t(Vol(cube[k], m.mr) / w);
        pal[3 * k + 1] = std::uint8_t(Vol(cube[k], m.mg) / w);
        pal[3 * k + 2] = std::uint8_t(Vol(cube[k], m.mb) / w);
    }
    return pal;
}

// The length counts the data only; the CRC covers the four type bytes and the data.
void PutChunk(std::string& png, const char* type, const std::string& data)
{
    PutBe(png, std::uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    png += body;
    PutBe(png, Crc32Of(body.data(), body.size()));
}

// Deflates the filtered rows into a buffer of 1.1 times their size plus 12 bytes (1000 bytes of
// rows give 1112). The result is wrapped as a zlib stream, with a two-byte header in front and the
// Adler-32 of the uncompressed rows behind. A count of 0 or less makes the whole PNG empty, which
// callers take as failure.
std::string BuildPng(int w, int h, int depth, const std::string& palette, const std::string& rows)
{
    const std::int64_t capacity = std::int64_t(rows.size()) * 11 / 10 + 12;
    std::string packed(std::size_t(capacity), '\0');
    const std::int64_t n = DeflateBuffer(rows.data(), packed.data(), std::int64_t(rows.size()), capacity);
    if (n <= 0)
        return {};
    packed.resize(std::size_t(n));
    std::string idat("\x78\x01", 2);
    idat += packed;
    PutBe(idat, std::uint32_t(adler32(1, reinterpret_cast<const Bytef*>(rows.data()), uInt(rows.size()))));

    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    PutBe(ihdr, std::uint32_t(w));
    PutBe(ihdr, std::uint32_t(h));
    // Bit depth, colour type 3 (palette), then compression, filter and interlace methods, all 0.
    ihdr += char(depth);
    ihdr += char(3);
    ihdr += std::string(3, '\0');
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "PLTE", palette);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

// Every row starts with filter byte 0 (none). Nearest entries are cached under a 15-bit key made
// of the top five bits of each channel, so pixels sharing a key take the entry found for the first
// of them; b = 255, g = 0, r = 8 gives 31 × 1024 + 0 + 1 = 31745.
std::string ColourPng(const TINVBitmap& bmp)
{
    const auto pal = WuPalette(bmp);
    std::vector<int> cache(32768, -1);
    std::string rows;
    rows.reserve(std::size_t(bmp.GetWidth() + 1) * bmp.GetHeight());
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        rows += '\0';
        const std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < bmp.GetWidth(); ++x, p += 4) {
            const int b = p[0], g = p[1], r = p[2];
            int& slot = cache[(b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)];
            if (slot < 0) {
                int best = 0x7FFFFFFF;
                // Distance is the sum of the channel differences; on a tie the lower index stays
                // because of the strict comparison.
                for (int k = 0; k < 256; ++k) {
                    const int d = std::abs(pal[3 * k] - r) + std::abs(pal[3 * k + 1] - g) +
                                  std::abs(pal[3 * k + 2] - b);
                    if (d < best)
                        best = d, slot = k;
                }
            }
            rows += char(slot);
        }
    }
    return BuildPng(bmp.GetWidth(), bmp.GetHeight(), 8,
                    std::string(reinterpret_cast<const char*>(pal.data()), pal.size()), rows);
}

constexpr std::array<int, 16> GrayLevels{0,   28,  52,  73,  92,  109, 125, 140,
                                         155, 170, 185, 199, 213, 227, 241, 255};

// Finds the nearest of the 16 levels for each gray value: 100 is 8 from 92 (index 4) and 9 from
// 109, so it takes 4. It then writes each pixel back as its gray, so the picture itself changes.
// Two indices share a byte with even x in the high half, and for an odd width the last byte has a
// low half of 0.
std::string GrayPng(TINVBitmap& bmp)
{
    std::array<int, 256> cache{};
    for (int v = 0; v < 256; ++v) {
        int best = 1000;
        for (int k = 0; k < 16; ++k)
            if (std::abs(GrayLevels[k] - v) < best)
                best = std::abs(GrayLevels[k] - v), cache[v] = k;
    }
    std::string palette;
    for (int level : GrayLevels)
        palette += std::string(3, char(level));
    std::string rows;
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        rows += '\0';
        std::uint8_t* p = bmp.ScanLine(y);
        std::uint8_t pending = 0;
        for (int x = 0; x < bmp.GetWidth(); ++x, p += 4) {
            // Weights 77, 151 and 28 sum to 256, so the shift by 8 keeps white at 255 × 256 >> 8 =
            // 255.
            const std::uint8_t g = std::uint8_t((77 * p[2] + 151 * p[1] + 28 * p[0]) >> 8);
            p[0] = p[1] = p[2] = g;
            if (x % 2 == 0)
                pending = std::uint8_t(cache[g] << 4);
            else
                rows += char(pending | cache[g]);
        }
        if (bmp.GetWidth() % 2)
            rows += char(pending);
    }
    return BuildPng(bmp.GetWidth(), bmp.GetHeight(), 4, palette, rows);
}

// ---- Mitchell filter (B = C = 1/3) ----

double Mitchell(double x)
{
    x = std::fabs(x);
    if (x < 1)
        return 7.0 / 6 * x * x * x - 2 * x * x + 8.0 / 9;
    if (x < 2)
        return -7.0 / 18 * x * x * x + 2 * x * x - 10.0 / 3 * x + 16.0 / 9;
    return 0;
}

// weight holds the filter value times 65536, so a weight of 1 is 65536.
struct Contributor {
    int pos;
    int weight; // 16.16
};
using Contributors = std::vector<std::vector<Contributor>>;

// Lists, for each target index, the source pixels it draws from. When shrinking, distances are in
// target units and weights are scaled by nt / ns, which spreads the filter over more source
// pixels. When enlarging, distances are in source units with scale 1. An index outside the source
// is mirrored (j = −1 to 1, j = ns to ns − 1) and then clamped into range.
Contributors MakeContributors(int ns, int nt)
{
    Contributors list(static_cast<std::size_t>(nt));
    auto add = [&](int i, int j, double dist, double scale) {
        if (std::fabs(dist) >= 2)
            return;
        int at = j < 0 ? -j : (j >= ns ? 2 * ns - 1 - j : j);
        at = std::clamp(at, 0, ns - 1);
        list[std::size_t(i)].push_back({at, int(std::lround(Mitchell(dist) * scale * 65536))});
    };
    if (nt < ns) {
        const float f = float(nt) / float(ns);
        for (int i = 0; i < nt; ++i)
            for (int j = (ns * (i - 2) - nt + 1) / nt; j <= (nt + ns * (i + 2) - 1) / nt; ++j)
                add(i, j, double(i) - double(j) * f, f);
    } else {
        const float f = float(ns) / float(nt);
        for (int i = 0; i < nt; ++i)
            for (int j = (ns * i - 3 * nt + 1) / nt; j <= (ns * i + 3 * nt - 1) / nt; ++j)
                add(i, j, double(f) * i - j, 1.0);
    }
    return list;
}

// Turns a 16.16 sum into a byte: negatives give 0, and sums from 0xFF0001 up give 255, so values
// of 256 or more cannot wrap; 0x808000 (128.5) gives 128.
std::uint8_t Clamp16(std::int64_t sum)
{
    if (sum < 0)
        return 0;
    if (sum >= 0xFF0001)
        return 255;
    return std::uint8_t(sum >> 16);
}

} // namespace

// w × h × 4 bytes, all zero: a black picture with a zero fourth byte.
TINVBitmap::TINVBitmap(int w, int h) : fWidth(w), fHeight(h), fBits(std::size_t(w) * h * 4, 0) {}

// The product is taken in 64 bits so it cannot overflow before the test; 2^28 pixels at 4 bytes
// each caps the buffer at 1 GiB.
INVBitmap TINVBitmap::Create(int width, int height)
{
    if (width < 1 || height < 1 || std::int64_t(width) * height > (std::int64_t(1) << 28))
        return nullptr;
    return INVBitmap(new TINVBitmap(width, height));
}

// x and y must lie inside the picture; 0xRRGGBB is stored as blue, green, red and a zero byte.
void TINVBitmap::SetPixel(int x, int y, std::uint32_t rgb)
{
    std::uint8_t* p = ScanLine(y) + 4 * x;
    p[0] = std::uint8_t(rgb), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb >> 16), p[3] = 0;
}

std::uint32_t TINVBitmap::Pixel(int x, int y) const
{
    const std::uint8_t* p = ScanLine(y) + 4 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// A 14-byte file header and a 40-byte info header give the pixel offset of 54. The positive height
// marks bottom-up rows, which is the order fBits keeps. 32-bit rows need no padding, so the buffer
// goes in unchanged.
std::string TINVBitmap::AsBmpStr() const
{
    const std::uint32_t image = std::uint32_t(fBits.size());
    std::string s = "BM";
    PutLe(s, image + 54, 4);
    PutLe(s, 0, 4);
    PutLe(s, 54, 4);
    PutLe(s, 40, 4);
    PutLe(s, std::uint32_t(fWidth), 4);
    PutLe(s, std::uint32_t(fHeight), 4);
    PutLe(s, 1, 2);
    PutLe(s, 32, 2);
    PutLe(s, 0, 4);
    PutLe(s, image, 4);
    s.append(16, char(0)); // resolution and colour counts
    s.append(reinterpret_cast<const char*>(fBits.data()), fBits.size());
    return s;
}

// pf16Grays skips the colour encoding. The gray form is built when the colour form is empty or
// over the format's byte limit (looked up by enum value, where 0 for the first two formats means
// no limit). It wins when the colour form is empty or it is smaller: pf50kb with 60000 colour
// bytes and 20000 gray bytes returns gray. Building the gray form grays the picture even when the
// colour form is kept.
std::string TINVBitmap::AsPngStr(TPngFormat format)
{
    std::string colour;
    if (format != pf16Grays)
        colour = ColourPng(*this);
    static constexpr std::size_t Limits[] = {0, 0, 51200, 102400, 204800, 307200};
    const std::size_t limit = Limits[format];
    if (colour.empty() || (limit && colour.size() > limit)) {
        std::string gray = GrayPng(*this);
        if (colour.empty() || (!gray.empty() && gray.size() < colour.size()))
            return gray;
    }
    return colour;
}

TPngFormat PngFormatOfDepth(int depth)
{
    switch (depth) {
    case 4:
        return pf16Grays;
    case 51200:
        return pf50kb;
    case 102400:
        return pf100kb;
    case 204800:
        return pf200kb;
    case 307200:
        return pf300kb;
    default:
        return pf256Colors;
    }
}

// QSaveFile writes to a temporary file, and a short write cancels it so the named file stays as it
// was.
bool WriteWholeFile(const std::string& fileName, const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(fileName));
    if (!OpenSaveFile(file))
        return false;
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file);
}

bool TINVBitmap::SaveBmp(const std::string& fileName) const { return WriteWholeFile(fileName, AsBmpStr()); }

// An empty PNG means encoding failed, and then no file is written.
bool TINVBitmap::SavePng(const std::string& fileName, TPngFormat format)
{
    const std::string png = AsPngStr(format);
    return !png.empty() && WriteWholeFile(fileName, png);
}

// h2 is the height the asked width implies, and w2 the width the asked height implies. When the
// asked box falls short of either, the side with the smaller shrink ratio is derived from the
// other. A 200 × 100 picture asked into 100 × 100 has w = 100 < w2 = 200, and 100·65536/100 <
// 200·65536/100, so h becomes 50 and the result is 100 × 50.
INVBitmap TINVBitmap::Zoom(int width, int height) const
{
    if (width < 1 || height < 1)
        return nullptr;
    std::int64_t w = width, h = height;
    const std::int64_t W = fWidth, H = fHeight;
    const std::int64_t h2 = w * H / W, w2 = h * W / H;
    if (h < h2 || w < w2) {
        if (H * 65536 / h < W * 65536 / w)
            h = h2;
        else
            w = w2;
    }
    // A flat source can derive a side of 0: 1000 × 1 asked into 10 × 10 gives h = 0, which is
    // raised to 1 here.
    INVBitmap out = Create(int(std::max<std::int64_t>(w, 1)), int(std::max<std::int64_t>(h, 1)));
    if (!out)
        return nullptr;
    // Filters separably for each output column. Every source row is first filtered horizontally
    // into one clamped byte per channel in `column`, and that column is then filtered vertically
    // into each output row. The fourth byte of each output pixel keeps the 0 set by Create.
    const Contributors cx = MakeContributors(fWidth, out->fWidth);
    const Contributors cy = MakeContributors(fHeight, out->fHeight);
    std::vector<std::array<std::uint8_t, 3>> column(static_cast<std::size_t>(fHeight));
    for (int x = 0; x < out->fWidth; ++x) {
        for (int y = 0; y < fHeight; ++y) {
            const std::uint8_t* row = ScanLine(y);
            for (int ch = 0; ch < 3; ++ch) {
                std::int64_t sum = 0;
                for (const Contributor& c : cx[std::size_t(x)])
                    sum += std::int64_t(c.weight) * row[4 * c.pos + ch];
                column[std::size_t(y)][std::size_t(ch)] = Clamp16(sum);
            }
        }
        for (int y = 0; y < out->fHeight; ++y) {
            std::uint8_t* p = out->ScanLine(y) + 4 * x;
            for (int ch = 0; ch < 3; ++ch) {
                std::int64_t sum = 0;
                for (const Contributor& c : cy[std::size_t(y)])
                    sum += std::int64_t(c.weight) * column[std::size_t(c.pos)][std::size_t(ch)];
                p[ch] = Clamp16(sum);
            }
        }
    }
    return out;
}

} // namespace krl

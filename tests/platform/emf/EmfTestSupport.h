#pragma once
// Test helpers for metafiles: a raw record builder that knows nothing of the
// program's writer, raw little-endian reads, and a scene drawn with QPainter.

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace emftest {

inline std::uint32_t U32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int32_t I32(const QByteArray& b, qsizetype at)
{
    return std::int32_t(U32(b, at));
}
inline std::uint16_t U16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline void Put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A metafile assembled record by record from 32-bit words: a minimal header
// (page w x h pixels at 96 dpi), the records given, the end record.
class RawEmf {
public:
    RawEmf(int w, int h, std::uint16_t handles = 4)
    {
        // type, size, bounds, frame (0.01 mm), signature, version, bytes, records,
        // handles|reserved, description (2), palette, device, millimetres
        const int mmW = w * 254 / 96 / 10, mmH = h * 254 / 96 / 10;
        m_words = {1, 88, 0, 0, std::uint32_t(w - 1), std::uint32_t(h - 1), 0, 0, std::uint32_t(mmW * 100),
                   std::uint32_t(mmH * 100), 0x464D4520, 0x10000, 0, 0, handles, 0, 0, 0,
                   std::uint32_t(w), std::uint32_t(h), std::uint32_t(mmW),
                   std::uint32_t(mmH)};
        m_records = 1;
    }
    RawEmf& add(std::uint32_t type, std::initializer_list<std::uint32_t> operands)
    {
        return add(type, std::vector<std::uint32_t>(operands));
    }
    RawEmf& add(std::uint32_t type, const std::vector<std::uint32_t>& operands)
    {
        m_words.push_back(type);
        m_words.push_back(std::uint32_t(8 + 4 * operands.size()));
        m_words.insert(m_words.end(), operands.begin(), operands.end());
        ++m_records;
        return *this;
    }
    QByteArray bytes() const
    {
        std::vector<std::uint32_t> w = m_words;
        w.insert(w.end(), {14, 20, 0, 16, 20});
        w[12] = std::uint32_t(w.size() * 4);
        w[13] = m_records + 1;
        QByteArray out;
        for (std::uint32_t v : w)
            for (int i = 0; i < 4; ++i)
                out.append(char((v >> (8 * i)) & 0xFF));
        return out;
    }

private:
    std::vector<std::uint32_t> m_words;
    std::uint32_t m_records = 0;
};

// Pixels whose largest channel differs by more than `threshold` levels.
inline double DifferingShare(const QImage& a, const QImage& b, int threshold)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            differing += d > threshold;
        }
    return double(differing) / (double(x.width()) * x.height());
}

// Black where the pixels differ by more than `threshold` levels.
inline QImage DifferenceImage(const QImage& a, const QImage& b, int threshold)
{
    QImage out(a.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    for (int row = 0; row < a.height(); ++row)
        for (int col = 0; col < a.width(); ++col) {
            const QRgb p = a.pixel(col, row), q = b.pixel(col, row);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > threshold)
                out.setPixel(col, row, qRgb(0, 0, 0));
        }
    return out;
}

inline QImage WhiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

}  // namespace emftest

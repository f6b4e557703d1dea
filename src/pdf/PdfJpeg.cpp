/*
 * Finds the first baseline or extended start-of-frame header in JPEG bytes by skipping marker
 * segments by their lengths, and reads height, width and component count without decoding.
 */
#include "pdf/PdfJpeg.h"

namespace qpdf {

bool GetJpegFrameInfo(const std::uint8_t* data, std::size_t len, TJpegFrameInfo& info)
{
    // The data must start with the FF D8 start-of-image marker.
    if (!data || len < 9 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    auto u16 = [&](std::size_t at) { return (unsigned(data[at]) << 8) | data[at + 1]; };
    while (pos + 1 < len && data[pos] == 0xFF) {
        const std::uint8_t marker = data[pos + 1];
        pos += 2;
        if (marker == 0xFF) {
            // Stepping back one byte lets the loop read the FF again as the start of the real
            // marker.
            --pos; // fill byte: the next FF starts the marker
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            // no segment
        } else if (marker >= 0xC0 && marker <= 0xC3) {
            // After the marker come a 2-byte length, 1 precision byte, height at +3, width at +5
            // and components at +7; checking pos + 8 covers the last of these.
            if (pos + 8 > len)
                return false;
            info.Height = int(u16(pos + 3));
            info.Width = int(u16(pos + 5));
            info.Components = data[pos + 7];
            return true;
        } else {
            if (pos + 2 > len)
                return false;
            const unsigned segment = u16(pos);
            // A length under 2 does not cover its own length field, so it could not move past the
            // segment.
            if (segment < 2)
                return false;
            pos += segment;
        }
    }
    return false;
}

} // namespace qpdf

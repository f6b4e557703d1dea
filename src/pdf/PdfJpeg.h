#pragma once
// Reads the frame header of JPEG bytes without decoding them.

#include <cstddef>
#include <cstdint>

namespace qpdf {

struct TJpegFrameInfo {
    int Width = 0;
    int Height = 0;
    int Components = 0;
};

// True when a start-of-frame (SOF0..SOF3) header lies inside the data; every read is bounded.
bool GetJpegFrameInfo(const std::uint8_t* data, std::size_t len, TJpegFrameInfo& info);

} // namespace qpdf

#pragma once
// GIF encoding: pictures reduced to a 256-colour table (exact when they hold no
// more colours), written as a still picture or as an animation.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace gif {

// One picture: a palette index per pixel (rows top down) and its table of
// 256 × red, green, blue.
struct TGifFrame {
    std::vector<std::uint8_t> Pixels;
    std::vector<std::uint8_t> Palette;
};

// Reduces `image` to 256 colours; partly transparent pixels are laid over
// white. False (and `frame` untouched) when it cannot be reduced.
bool ReduceToPalette(const QImage& image, TGifFrame& frame);

// The frames (each of `size`) as a GIF file. An animation gives every frame the
// delay `delay` (hundredths of a second) and loops without end. Empty when the
// frames cannot be encoded.
QByteArray EncodeFrames(QSize size, const std::vector<TGifFrame>& frames, bool animation, std::uint16_t delay = 0);

// A still picture as a GIF file; empty for a null picture or when it cannot be encoded.
QByteArray EncodePicture(const QImage& image);

} // namespace gif

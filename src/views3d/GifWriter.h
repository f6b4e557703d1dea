#pragma once
// An animated GIF built frame by frame: every frame a picture of the same size
// with its own 256-colour table, one common delay, looping without end.

#include "platform/gif/GifEncoder.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class TAnimatedGif {
public:
    // A new animation whose first frame is `first`; its size is the size of
    // every frame. `delay` in hundredths of a second.
    void Start(const QImage& first, std::uint16_t delay);
    // Appends a frame (scaled to the animation's size when it differs).
    void AddFrame(const QImage& frame);
    // Writes the file through a temporary file; false (and a warning in the log)
    // when it could not be written, with the reason as the system gives it
    // (empty when the frames could not be encoded). The animation is released
    // either way.
    bool Save(const QString& fileName, QString* reason = nullptr);
    void Release();

    bool Active() const { return !Frames.empty(); }
    int FrameCount() const { return int(Frames.size()); }
    std::uint16_t Delay() const { return DelayGif; }

    // The whole file as bytes (empty when it cannot be encoded).
    QByteArray Encode() const;

private:
    QSize Size;
    std::uint16_t DelayGif = 0;
    std::vector<gif::TGifFrame> Frames;
};

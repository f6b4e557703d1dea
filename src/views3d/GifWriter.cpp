/*
 * Collects palette-reduced frames in Frames, all at the size fixed by Start, and hands them to the
 * GIF encoder in one pass when Save or Encode is called. Start and Save both call Release, so each
 * animation begins empty and its frames are freed once it is written.
 */
#include "views3d/GifWriter.h"

#include "platform/SaveFile.h"
#include "platform/gif/GifEncoder.h"

#include <QtDebug>

void TAnimatedGif::Start(const QImage& first, std::uint16_t delay)
{
    Release();
    // A size of at least 1x1 keeps AddFrame's empty-size check from rejecting frames after Start.
    Size = first.size().expandedTo(QSize(1, 1));
    DelayGif = delay;
    AddFrame(first);
}

void TAnimatedGif::AddFrame(const QImage& frame)
{
    // Size is empty only before Start or after Release, so frames added then are dropped.
    if (Size.isEmpty())
        return;
    gif::TGifFrame f;
    if (!gif::ReduceToPalette(frame.size() == Size ? frame : frame.scaled(Size), f)) {
        qWarning("Animated GIF: a frame could not be reduced to 256 colours; it is left out");
        return;
    }
    Frames.push_back(std::move(f));
}

QByteArray TAnimatedGif::Encode() const
{
    return gif::EncodeFrames(Size, Frames, true, DelayGif);
}

bool TAnimatedGif::Save(const QString& fileName, QString* reason)
{
    const QByteArray bytes = Encode();
    Release();
    if (bytes.isEmpty())
        return false;
    QString why;
    if (!ReplaceFileBytes(fileName, bytes, &why, TSaveName::Made)) {
        qWarning("Animated GIF: %s could not be written: %s", qPrintable(fileName), qPrintable(why));
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

void TAnimatedGif::Release()
{
    Frames.clear();
    Size = QSize();
}

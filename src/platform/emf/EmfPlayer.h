#pragma once
// Plays an enhanced metafile onto any QPainter, the page stretched into a target
// rectangle: paths, polygons and poly-polygons (32- and 16-bit), pens, brushes,
// fonts, window/viewport mapping and map modes, world transforms, clipping,
// saved states, bitmaps and text with advances. A record that does not hold
// what its fields announce ends the play with an error; what came before it is
// drawn.

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfReader.h"

#include <QPainter>
#include <QRectF>
#include <QString>

#include <cstdint>

namespace emf {

class EmfPlayer {
public:
    // Saved states kept; deeper saves are counted and restored as no-ops.
    static constexpr int MaxSavedStates = 32;

    bool play(const EmfReader& file, QPainter& painter, const QRectF& target);

    // Text records laid out by QPainter, which takes the characters the selected
    // font lacks from other fonts and shapes complex scripts; the record's
    // advances are then not used. Other records are drawn glyph by glyph from
    // the selected font at their advances.
    enum class TextFallback {
        // records holding a character the selected font lacks, or a script that
        // needs shaping (right to left, joined or reordered), as the system's own
        // text output shows them
        AsNeeded,
        // records holding characters above U+05FF (Hebrew and below take the
        // selected font alone)
        AboveHebrew,
        // none: the selected font alone
        None,
    };
    void setTextFallback(TextFallback fallback) { m_textFallback = fallback; }
    TextFallback textFallback() const { return m_textFallback; }

    // The background mode a play starts with: OPAQUE, as a fresh device context,
    // or 0 (text boxes unfilled until the recording sets a mode).
    void setInitialBackgroundMode(std::uint32_t mode) { m_initialBkMode = mode; }

    const QString& error() const { return m_error; }
    // Saves beyond MaxSavedStates met during the last play.
    int excessSaves() const { return m_excessSaves; }

private:
    QString m_error;
    int m_excessSaves = 0;
    TextFallback m_textFallback = TextFallback::AsNeeded;
    std::uint32_t m_initialBkMode = OPAQUE;
};

// Reads and plays in one step. Returns false (and the reason in *error) for an
// unreadable file or a bad record.
bool PlayEmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error = nullptr);

}  // namespace emf

#pragma once
// The control words the RTF reader acts on.

#include <string_view>

enum class TRtfWord {
    Unknown,
    // destinations
    FontTable, ColourTable, Pict, ShpPict, Skipped,
    // text
    Par, Line, Tab, EmDash, EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace,
    // characters
    Plain, F, Fs, Cf, B, I, Ul, UlNone, Strike,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, Fi, Li, Ri,
    // document and Unicode
    Deff, Uc, U, Bin,
    // colour table
    Red, Green, Blue,
    // tables
    Trowd, Trleft, Cellx, CellBorder, Cell, Row, Intbl,
    // pictures
    PngBlip, JpegBlip, DiBitmap, OtherPicture, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY
};

TRtfWord LookUpRtfWord(std::string_view name);

/*
 * Declares the bevel panel widget and the enums for its bevel, caption, shadow, shape and
 * transparency settings. Each setting lives in a private F-prefixed field with a default value. An
 * inline getter reads the field and a setter changes it. Drawing goes through the paintEvent
 * override, backed by private helpers for the shadow, the border, the outer and inner bevels and
 * the caption, each taking the painter and a set of integer sizes and offsets. TktMultiBevel
 * derives from the panel.
 */
#pragma once
// Bevel panel: a bevelled frame with an optional border band, drop shadow and
// caption; its colours can follow one base colour and be made semi-transparent.

#include <QColor>
#include <QRect>
#include <QWidget>

// Enumerators take values from 0 in the order listed, so any code that stores or compares them as
// integers depends on this order.
enum TBevelStyle { bstLowered, bstNone, bstRaised };
enum TBevelShape { bspBottomLine, bspLeftLine, bspPortrait, bspRect, bspRightLine, bspTopLine };
enum TCaptionOutfit {
    coHeavy, coInsetHeavy, coInsetLight, coNormal, coRaisedHeavy, coRaisedLight, coShadowed
};
enum TCaptionPosition {
    cpTopLeft, cpTopCenter, cpTopRight, cpLeft, cpLeftVertical, cpCenter, cpRight,
    cpRightVertical, cpBottomLeft, cpBottomCenter, cpBottomRight
};
enum TShadowStyle {
    ssBlack, ssCopy, ssDithered, ssMask, ssMaskNotPen, ssMerge, ssMergeNotPen, ssNot,
    ssNotAND, ssNotCopy, ssNotMask, ssNotMerge, ssNotOR, ssNotXOR, ssTransparent, ssWhite, ssXOR
};
enum TTransparence { trNone, trSemi, trTransparent };

// Each channel c1·D/100 + c2·(100 − D)/100, rounded half to even, limited to
// 0..255. An invalid colour gives black.
QColor BlendColors(const QColor& C1, const QColor& C2, int D);

class TktMBevel : public QWidget {
    Q_OBJECT

public:
    explicit TktMBevel(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);

    TBevelStyle BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelStyle v);
    TBevelStyle BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelStyle v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v); // 1 and up
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v); // 0 and up
    TCaptionOutfit CaptionOutfit() const { return FCapOutfit; }
    void SetCaptionOutfit(TCaptionOutfit v);
    TCaptionPosition CaptionPosition() const { return FCapPos; }
    void SetCaptionPosition(TCaptionPosition v);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& v);
    int ColorDensity() const { return FColorDensity; }
    void SetColorDensity(int v); // 0..100
    bool ColorFixed() const { return FColorFixed; }
    void SetColorFixed(bool v);
    QColor ColorHighlight() const { return FColorHighlight; }
    void SetColorHighlight(const QColor& v);
    QColor ColorShadow() const { return FColorShadow; }
    void SetColorShadow(const QColor& v);
    bool DensityDepended() const { return FDensityDepended; }
    void SetDensityDepended(bool v);
    int EdgeSize() const { return FEdgeSize; }
    void SetEdgeSize(int v);

    QColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(const QColor& v);
    int ShadowDensity() const { return FShadowDensity; }
    void SetShadowDensity(int v); // 0..100
    bool Shadowed() const { return FShadowed; }
    void SetShadowed(bool v);
    int ShadowOffsetX() const { return FShadowOffsetX; }
    void SetShadowOffsetX(int v);
    int ShadowOffsetY() const { return FShadowOffsetY; }
    void SetShadowOffsetY(int v);
    TShadowStyle ShadowStyle() const { return FShadowStyle; }
    void SetShadowStyle(TShadowStyle v);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TTransparence Transparence() const { return FTransparence; }
    void SetTransparence(TTransparence v);

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

    // Caption rectangle of the last paint that had a caption.
    QRect RectNE;

private:
    // A plain aggregate of four ints. FLastFrame below brace-initialises all of them to zero.
    struct TBox {
        int L, T, R, B;
    };

    void ApplyColorRule();
    void PaintShadow(QPainter& p, int W, int H, int dx, int dy, int Wt);
    void PaintBorder(QPainter& p, int W, int H, int dx, int dy);
    void PaintOuterBevel(QPainter& p, int W, int H, int dx, int dy, int Wt);
    void PaintInnerBevel(QPainter& p, int W, int H, int dx, int dy, int Wo);
    void PaintCaption(QPainter& p, int W, int H, int dx, int dy, int Wt);

    QString FCaption;
    TBevelStyle FBevelInner = bstLowered;
    TBevelStyle FBevelOuter = bstRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TCaptionOutfit FCapOutfit = coRaisedLight;
    TCaptionPosition FCapPos = cpTopLeft;
    // Starts as a default-constructed, and so invalid, QColor, as do the highlight and shadow
    // colours below, until their setters give them a value.
    QColor FColor;
    int FColorDensity = 100;
    bool FColorFixed = true;
    QColor FColorHighlight;
    QColor FColorShadow;
    bool FDensityDepended = true;
    int FEdgeSize = 15;
    // The shadow defaults to an RGB grey with all three channels at 0x80, density 60 and an offset
    // of 3 on each axis, and is off until SetShadowed turns it on.
    QColor FShadowColor{0x80, 0x80, 0x80};
    int FShadowDensity = 60;
    bool FShadowed = false;
    int FShadowOffsetX = 3;
    int FShadowOffsetY = 3;
    TShadowStyle FShadowStyle = ssDithered;
    TBevelShape FShape = bspRect;
    TTransparence FTransparence = trNone;
    int TempDensity = 50;

    TBox FLastFrame{0, 0, 0, 0};
};

// Declares only a constructor and an overriding destructor, with no settings or paint steps of its
// own.
class TktMultiBevel : public TktMBevel {
    Q_OBJECT

public:
    explicit TktMultiBevel(QWidget* parent = nullptr);
    ~TktMultiBevel() override;
};

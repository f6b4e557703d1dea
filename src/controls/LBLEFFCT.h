#pragma once
// Effect label: the caption drawn three times (shadow copy, highlight copy, text)
// for raised, sunken, shadowed or flying lettering, at any whole angle; it can act
// as a push button that sinks while pressed.

#include "controls/CustomLabel.h"

#include <array>

enum TEffectDirection {
    edNone, edUp, edUpRight, edRight, edDownRight, edDown, edDownLeft, edLeft, edUpLeft
};
enum TEffectStyle { esNone, esCustom, esRaised, esSunken, esShadow, esFlying };
enum TColourScheme { csCustom, csText, csWindows, csEmbossed, csGold, csSteel };

// Unit offset (dx, dy) of a direction.
QPoint EffectOffset(TEffectDirection d);

class TLabelEffect : public TCustomLabel {
    Q_OBJECT

public:
    struct TSchemeColours {
        QColor Highlight, Shadow, Text;
    };

    explicit TLabelEffect(QWidget* parent = nullptr);

    int DepthHighlight() const { return FDepthHighlight; }
    void SetDepthHighlight(int v); // 0..10
    int DepthShadow() const { return FDepthShadow; }
    void SetDepthShadow(int v); // 0..10
    TEffectDirection DirectionHighlight() const { return FDirectionHighlight; }
    void SetDirectionHighlight(TEffectDirection v);
    TEffectDirection DirectionShadow() const { return FDirectionShadow; }
    void SetDirectionShadow(TEffectDirection v);
    QColor ColourHighlight() const { return FColourHighlight; }
    void SetColourHighlight(const QColor& v);
    QColor ColourShadow() const { return FColourShadow; }
    void SetColourShadow(const QColor& v);
    TEffectStyle EffectStyle() const { return FEffectStyle; }
    void SetEffectStyle(TEffectStyle v);
    TColourScheme ColourScheme() const { return FColourScheme; }
    void SetColourScheme(TColourScheme v);
    bool AsButton() const { return FAsButton; }
    void SetAsButton(bool v);
    int Angle() const { return FAngle; }
    void SetAngle(int v); // degrees, brought into 0..359

    // The colours a scheme stands for; the custom row follows the last choices.
    TSchemeColours SchemeColours(TColourScheme s) const { return ClrSchemes[s]; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int FDepthHighlight = 1;
    int FDepthShadow = 1;
    TEffectDirection FDirectionHighlight = edUpLeft;
    TEffectDirection FDirectionShadow = edDownRight;
    QColor FColourHighlight{Qt::white};
    QColor FColourShadow{Qt::black};
    TEffectStyle FEffectStyle = esRaised;
    TColourScheme FColourScheme = csWindows;
    bool FAsButton = false;
    int FAngle = 0;
    bool BChangingStyle = false;
    bool BChangingScheme = false;
    std::array<TSchemeColours, 6> ClrSchemes;
    double DCosAngle = 1.0;
    double DSinAngle = 0.0;
};

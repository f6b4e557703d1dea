#pragma once
// Three-dimensional label: raised, recessed or shadowed text at any angle, with an
// optional border and ellipsis; it can act as a link to a web or e-mail address.

#include "controls/CustomLabel.h"

#include <QUrl>

#include <functional>

enum TTextStyle { tsNone, tsRaised, tsLightRaised, tsRecessed, tsHeavyRecessed, tsShadow };
enum TLabelStyle { lsDefault, lsWWWAddress, lsEMailAddress };
enum TBorderType { btDefault, btRecessed, btRaised };
// Scoped: the effect label has an esNone of its own.
enum class TEllipsesStyle { esNone, esEnd, esPath };

// Opens a link; returns false when it could not.
using TUrlOpener = std::function<bool(const QUrl&)>;

class TLabel3D : public TCustomLabel {
    Q_OBJECT

public:
    explicit TLabel3D(QWidget* parent = nullptr);

    int Escapement() const { return fEscapement; }
    void SetEscapement(int v); // degrees, brought into 0..360
    TTextStyle TextStyle() const { return fTextStyle; }
    void SetTextStyle(TTextStyle v);
    TLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TLabelStyle v) { FLabelStyle = v; }
    QString Address() const { return FAddress; }
    void SetAddress(const QString& v) { FAddress = v; }
    TEllipsesStyle EllipsesStyle() const { return FEllipsesStyle; }
    void SetEllipsesStyle(TEllipsesStyle v);
    int Shift() const { return FShift; }
    void SetShift(int v);

    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& v);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);
    Qt::PenStyle BorderPenStyle() const { return FBorderStyle; }
    void SetBorderPenStyle(Qt::PenStyle v);
    bool Border() const { return FBorder; }
    void SetBorder(bool v);
    TBorderType BorderType() const { return FBorderType; }
    void SetBorderType(TBorderType v);

    QColor ColorRecess() const { return FColorRecess; }
    QColor ColorRaise() const { return FColorRaise; }
    void SetColorRR(const QColor& RecessColor, const QColor& RaiseColor);
    QColor ActiveColor() const { return FActiveColor; }

    // The address a click opens for a link style: a well-formed http or https
    // address (or mailto), or "mailto:" + the address; empty when none or not
    // well-formed.
    static QUrl LinkUrl(TLabelStyle style, const QString& address);

    // Opens the links; QDesktopServices::openUrl unless replaced.
    TUrlOpener UrlOpener;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

protected:
    void Click() override;
    void AdjustBounds() override;
    QSize TextExtent() const override;
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QSize TurnedSize() const;
    QString ShownText(const QRect& r, int flags) const;

    int fEscapement = 0;
    TTextStyle fTextStyle = tsRaised;
    TLabelStyle FLabelStyle = lsDefault;
    QColor FColorRecess;
    QColor FColorRaise;
    QColor FActiveColor{Qt::red};
    QColor FOldColor;
    QString FAddress;
    QColor FBorderColor{Qt::red};
    int FBorderWidth = 1;
    Qt::PenStyle FBorderStyle = Qt::SolidLine;
    TBorderType FBorderType = btDefault;
    bool FBorder = false;
    TEllipsesStyle FEllipsesStyle = TEllipsesStyle::esNone;
    int FShift = 1;
};

#pragma once
// Picture push button: a lamp-like button in one of four colours and three sizes,
// released or pressed. A click toggles it and reports the new state; setting the
// state in code changes only the picture.

#include "controls/ControlSupport.h"

#include <QImage>
#include <QWidget>

class QTimer;

enum TPBtnColor { pbRed, pbYellow, pbLime, pbBlue };
enum TPBtnSize { pbSmall, pbNormal, pbBig };

using TOnPushBtnChangedEvent = std::function<void(QObject* Sender, bool State)>;

class TPushBtn : public QWidget {
    Q_OBJECT

public:
    explicit TPushBtn(QWidget* parent = nullptr);
    ~TPushBtn() override;

    TPBtnColor Color() const { return FColor; }
    void SetColor(TPBtnColor v);
    TPBtnSize Size() const { return FSize; }
    void SetSize(TPBtnSize v);
    bool State() const { return FState; }
    void SetState(bool Value);
    // 1 pressed, 0 released (any other number counts as pressed).
    void SetState(int Value) { SetState(Value != 0); }
    bool BounceUp() const { return fBounceUp; }
    void SetBounceUp(bool v) { fBounceUp = v; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    QImage Picture() const { return FPicture; }
    void SetPicture(const QImage& v);

    // Shows picture N (1..30) of the picture list; other numbers give an empty one.
    void ShowPicture(int N);
    void ShowDisabledPicture();
    // Number of the coloured picture for the colour, size and state (FIndex).
    int PictureIndex() const { return FIndex; }
    // Number of the picture shown last (0: none).
    int ShownPicture() const { return FShownPicture; }

    // Name and drawing of picture N of the list.
    static QString PictureName(int N);
    static QImage MakePicture(int N);

    TOnPushBtnChangedEvent OnPushBtnChanged;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void Click();
    void PictureChanged();
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void ShowCurrent();

    QImage FPicture;
    bool FTransparent = true;
    bool FDrawing = false;
    TPBtnColor FColor = pbRed;
    TPBtnSize FSize = pbNormal;
    int FCIndex = 0;
    int FSIndex = 3;
    int FIndex = 3;
    bool FState = false;
    bool fBounceUp = false;
    bool fEnabled = true;
    int FShownPicture = 0;
    QTimer* FBounceTimer = nullptr;
    TClickTracker FClick;
};

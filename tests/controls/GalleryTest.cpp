// Writes a picture of every control in its main looks to the build folder, for
// looking at them.

#include "ControlTestSupport.h"
#include "controls/ERombBtn.h"
#include "controls/LBLEFFCT.h"
#include "controls/Label3D.h"
#include "controls/PDJRotoLabel.h"
#include "controls/PushBtn.h"
#include "controls/RealSpin.h"
#include "controls/arrowbtn.h"
#include "controls/ktMBevel.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Light grey background shared by every gallery host, so each picture shows its controls against
// the same ground.
const QColor FormColor(0xF0, 0xF0, 0xF0);

void Save(QWidget* host, const char* name)
{
    // The folder comes from a compile-time definition. mkpath also returns true when the folder
    // already exists, so later runs overwrite the pictures.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Grab shows the host if it is still hidden and flushes painting before capturing.
    const QImage img = Grab(host);
    ASSERT_FALSE(img.isNull());
    const QString base = dir + QLatin1Char('/') + QLatin1String(name);
    // These ASSERTs return only from Save, not from the calling test. Each test calls Save as its
    // last step, so nothing runs after a failure anyway.
    ASSERT_TRUE(img.save(base + QStringLiteral(".png")));
    // Enlarged, to see single pixels.
    ASSERT_TRUE(img.scaled(img.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(base + QStringLiteral("_x4.png")));
}

} // namespace

TEST(Gallery, Bevels)
{
    THost host(600, 330, FormColor);
    // x is the running left edge, captured by reference by the lambda. Each add advances it by the
    // width plus a 12-pixel gap, so the first row starts at 10, 97, 111, 213 and so on.
    int x = 10;
    // Each bevel has the host as its parent, so it is deleted with the host at the end of the
    // test.
    const auto add = [&](int w, int h) {
        auto* b = new TktMultiBevel(&host);
        b->setGeometry(x, 10, w, h);
        x += w + 12;
        return b;
    };
    add(75, 50)->SetCaption(QStringLiteral("Default"));
    // A bevel only two pixels wide shows the narrowest case, drawn in red.
    auto* sep = add(2, 28);
    sep->SetColor(Qt::red);
    auto* thick = add(90, 60);
    thick->SetBevelWidth(2);
    thick->SetBorderWidth(4);
    thick->SetColor(QColor(0x33, 0x66, 0xCC));
    thick->SetCaption(QStringLiteral("Border"));
    thick->SetCaptionPosition(cpCenter);
    thick->SetCaptionOutfit(coRaisedHeavy);
    auto* shadow = add(90, 60);
    shadow->SetShadowed(true);
    shadow->SetBorderWidth(3);
    shadow->SetColor(QColor(0x00, 0x99, 0x66));
    shadow->SetCaption(QStringLiteral("Shadow"));
    shadow->SetCaptionPosition(cpBottomRight);
    shadow->SetCaptionOutfit(coShadowed);
    auto* portrait = add(110, 80);
    portrait->SetShape(bspPortrait);
    portrait->SetBevelWidth(2);
    portrait->SetBorderWidth(5);
    portrait->SetColor(QColor(0xCC, 0x66, 0x00));
    portrait->SetShadowed(true);
    portrait->SetCaption(QStringLiteral("Portrait"));
    portrait->SetCaptionPosition(cpTopCenter);
    auto* semi = add(90, 60);
    semi->SetBorderWidth(6);
    semi->SetColor(Qt::red);
    semi->SetTransparence(trSemi);
    semi->SetCaption(QStringLiteral("Semi"));
    semi->SetCaptionPosition(cpLeftVertical);

    // The second row restarts at the left edge at y 110, below the first row, whose tallest member
    // (portrait, 80 high at y 10) ends at 90.
    x = 10;
    // Unlike add, addRow2 also sets the shape before the caller adjusts the rest.
    const auto addRow2 = [&](int w, int h, TBevelShape s) {
        auto* b = new TktMultiBevel(&host);
        b->setGeometry(x, 110, w, h);
        b->SetShape(s);
        x += w + 12;
        return b;
    };
    addRow2(80, 40, bspTopLine)->SetCaption(QStringLiteral("Top line"));
    addRow2(80, 40, bspBottomLine)->SetCaption(QStringLiteral("Bottom"));
    auto* l = addRow2(40, 60, bspLeftLine);
    l->SetBorderWidth(2);
    l->SetColor(Qt::blue);
    auto* r = addRow2(40, 60, bspRightLine);
    r->SetShadowed(true);
    auto* xr = addRow2(90, 60, bspRect);
    xr->SetShadowed(true);
    xr->SetShadowStyle(ssXOR);
    xr->SetShadowColor(Qt::yellow);
    xr->SetCaption(QStringLiteral("XOR"));
    xr->SetCaptionPosition(cpRightVertical);
    auto* lowered = addRow2(90, 60, bspRect);
    // An outer lowered bevel with an inner raised one, three pixels wide, gives the sunken frame
    // with an inset caption.
    lowered->SetBevelOuter(bstLowered);
    lowered->SetBevelInner(bstRaised);
    lowered->SetBevelWidth(3);
    lowered->SetCaption(QStringLiteral("Sunken"));
    lowered->SetCaptionPosition(cpCenter);
    lowered->SetCaptionOutfit(coInsetHeavy);
    auto* off = addRow2(90, 60, bspRect);
    off->SetCaption(QStringLiteral("Disabled"));
    off->SetCaptionPosition(cpCenter);
    // Disabling comes after all settings, so the picture shows the disabled look of a fully
    // captioned bevel.
    off->setEnabled(false);

    // On a two-coloured background the blended parts show both colours through.
    auto* stripe = new QWidget(&host);
    // The stripe covers host rows 200 to 329 across 560 pixels and gets a dark fill of its own.
    stripe->setGeometry(0, 200, 560, 130);
    QPalette sp = stripe->palette();
    sp.setColor(QPalette::Window, QColor(0x20, 0x20, 0x60));
    stripe->setPalette(sp);
    stripe->setAutoFillBackground(true);
    // half is a child of the stripe covering its top 60 rows in a light colour. The bevels sit at
    // stripe y 20 and are 90 high, spanning rows 20 to 109, so each one straddles the boundary at
    // row 60.
    auto* half = new QWidget(stripe);
    half->setGeometry(0, 0, 560, 60);
    half->setPalette(QPalette(QColor(0xFF, 0xE0, 0x80)));
    half->setAutoFillBackground(true);
    x = 10;
    // Four semi-transparent bevels 135 pixels apart. The first two are rectangles and the last two
    // portraits. Odd indices are red and shadowed, even ones green and unshadowed. The 5-pixel
    // shadow offsets are set on all four but only show on the shadowed ones.
    for (int i = 0; i < 4; ++i) {
        auto* b = new TktMultiBevel(stripe);
        b->setGeometry(x, 20, 120, 90);
        b->SetBorderWidth(8);
        b->SetColor(i % 2 ? QColor(Qt::red) : QColor(0x00, 0xA0, 0x00));
        b->SetShape(i < 2 ? bspRect : bspPortrait);
        b->SetTransparence(trSemi);
        b->SetShadowed(i % 2 == 1);
        b->SetShadowOffsetX(5);
        b->SetShadowOffsetY(5);
        x += 135;
    }
    // Showing here is redundant with Grab, but it makes the whole tree visible before Save runs.
    host.show();
    Save(&host, "bevels");
}

TEST(Gallery, EffectLabels)
{
    THost host(460, 300, FormColor);
    // Each entry pairs an effect style with a colour scheme and a caption. Labels step down by 45
    // pixels: y 5, 50, 95, 140, 185, 230, so the last ends at 270 inside the 300-high host.
    const struct {
        TEffectStyle style;
        TColourScheme scheme;
        const char* text;
    } looks[] = {
        {esRaised, csWindows, "Raised"},  {esSunken, csEmbossed, "Sunken"},
        {esShadow, csText, "Shadow"},     {esFlying, csGold, "Flying"},
        {esRaised, csSteel, "Steel"},     {esNone, csText, "None"},
    };
    int y = 5;
    for (const auto& look : looks) {
        auto* l = new TLabelEffect(&host);
        l->setGeometry(10, y, 200, 40);
        l->SetColourScheme(look.scheme);
        l->SetEffectStyle(look.style);
        l->SetCaption(QString::fromLatin1(look.text));
        y += 45;
    }
    auto* turned = new TLabelEffect(&host);
    // An opaque, pale-filled square makes the area the label paints around its 30-degree text
    // visible.
    turned->setGeometry(230, 10, 220, 220);
    turned->SetCaption(QStringLiteral("Angle 30"));
    turned->SetTransparent(false);
    turned->SetColor(QColor(0xFF, 0xFF, 0xC0));
    turned->SetAngle(30);
    auto* button = new TLabelEffect(&host);
    button->setGeometry(250, 240, 200, 40);
    button->SetCaption(QStringLiteral("Button"));
    button->SetAsButton(true);
    // Set after AsButton, the sunken style shows the button's pressed look.
    button->SetEffectStyle(esSunken);
    host.show();
    Save(&host, "effectlabels");
}

TEST(Gallery, RotatedLabels)
{
    THost host(420, 220, FormColor);
    // A 4x2 grid with cells 100 apart: column i%4, row i/4. IntToAngle steps 0, 45, … 315 degrees,
    // odd indices use 3D text, and index 7 is disabled.
    for (int i = 0; i < 8; ++i) {
        auto* l = new TPDJRotoLabel(&host);
        l->setGeometry(10 + (i % 4) * 100, 10 + (i / 4) * 100, 90, 90);
        l->SetColor(QColor(0xFF, 0xFF, 0xFF));
        l->SetCaption(QStringLiteral("feedback"));
        l->IntToAngle(45 * i);
        l->SetText3D(i % 2 == 1);
        if (i == 7)
            l->setEnabled(false);
    }
    // A narrow, tall label turned with ag90, placed at x 405. Its right edge at 427 passes the
    // 420-pixel host, which is why the host is widened to 440 before showing.
    auto* tab = new TPDJRotoLabel(&host);
    tab->setGeometry(405, 10, 22, 78);
    tab->SetColor(Qt::magenta);
    tab->SetCaption(QStringLiteral("feedback"));
    tab->SetAngle(ag90);
    host.resize(440, 220);
    host.show();
    Save(&host, "rotolabels");
}

TEST(Gallery, ThreeDLabels)
{
    THost host(460, 260, FormColor);
    const struct {
        TTextStyle style;
        const char* text;
    } looks[] = {{tsRaised, "Raised"},   {tsLightRaised, "Light raised"},
                 {tsRecessed, "Recessed"}, {tsHeavyRecessed, "Heavy recessed"},
                 {tsShadow, "Shadow"},   {tsNone, "None"}};
    int y = 5;
    for (const auto& look : looks) {
        // Only move is used. Auto size is on by default and sizes each label to its caption.
        auto* l = new TLabel3D(&host);
        // The large bold font makes the relief offsets, shifted 3 pixels here, easy to see.
        QFont f(QStringLiteral("Times New Roman"), 16, QFont::Bold);
        l->setFont(f);
        l->SetFontColor(Qt::red);
        l->SetTextStyle(look.style);
        l->SetShift(3);
        l->SetCaption(QString::fromLatin1(look.text));
        l->move(10, y);
        y += 35;
    }
    auto* border = new TLabel3D(&host);
    // With auto size off, the fixed 200x40 box from setGeometry holds, and the border, centred
    // layout and centred alignment are drawn inside it.
    border->SetAutoSize(false);
    border->setGeometry(230, 10, 200, 40);
    border->SetBorder(true);
    border->SetBorderType(btRaised);
    border->SetBorderWidth(2);
    border->SetLayout(tlCenter);
    border->SetAlignment(taCenter);
    border->SetCaption(QStringLiteral("Raised border"));
    auto* dashed = new TLabel3D(&host);
    dashed->SetAutoSize(false);
    dashed->setGeometry(230, 60, 200, 30);
    dashed->SetBorder(true);
    dashed->SetBorderPenStyle(Qt::DashLine);
    dashed->SetEllipsesStyle(TEllipsesStyle::esPath);
    // The long path does not fit the 200-pixel box, so the picture shows how the path ellipsis
    // style shortens it.
    dashed->SetCaption(QStringLiteral("/home/user/jobs/tunnel/lining/section-4.Calidrex"));
    auto* link = new TLabel3D(&host);
    link->SetLabelStyle(lsWWWAddress);
    link->SetCaption(QStringLiteral("www.example.com"));
    link->SetFontColor(Qt::blue);
    link->move(230, 100);
    auto* turned = new TLabel3D(&host);
    // Turned 45 degrees and auto-sized, the label shows how the size adapts to slanted text.
    turned->SetEscapement(45);
    turned->SetCaption(QStringLiteral("45 degrees"));
    turned->move(240, 130);
    auto* off = new TLabel3D(&host);
    off->SetCaption(QStringLiteral("Disabled"));
    off->move(350, 200);
    off->setEnabled(false);
    host.show();
    Save(&host, "label3d");
}

TEST(Gallery, RhombusButtons)
{
    THost host(420, 150, FormColor);
    auto* a = new TEnhRombButtons(&host);
    a->setGeometry(10, 10, 130, 130);
    auto* b = new TEnhRombButtons(&host);
    b->setGeometry(150, 10, 130, 130);
    // b shows its right button held down in a dark red up colour.
    b->SetButtonDown(erbRight);
    b->SetButtonUpColor(QColor(0x80, 0x00, 0x00));
    // The mask keeps every button bit except the down button's, so that button is drawn disabled.
    b->SetEnabledButtons(AllRombButtons & ~RombButtonBit(rbDown));
    auto* c = new TEnhRombButtons(&host);
    // A 60x60 copy shows how the drawing scales down.
    c->setGeometry(290, 10, 60, 60);
    c->SetButtonUpColor(QColor(0x80, 0x00, 0x00));
    auto* d = new TEnhRombButtons(&host);
    d->setGeometry(290, 80, 60, 60);
    // d is drawn without arrows or contour, and its left button is left out of the visible mask.
    d->SetWithArrows(false);
    d->SetDrawContur(false);
    d->SetVisibleButtons(AllRombButtons & ~RombButtonBit(rbLeft));
    host.show();
    Save(&host, "rombbuttons");
}

TEST(Gallery, PushButtons)
{
    THost host(300, 130, FormColor);
    // Three sizes, each with a released and a pressed column of the four colours 32 pixels apart.
    // The six columns are 34 pixels apart, from x 10 to 180, which leaves x at 214 for the
    // disabled pair.
    const TPBtnColor colours[] = {pbRed, pbLime, pbYellow, pbBlue};
    const TPBtnSize sizes[] = {pbSmall, pbNormal, pbBig};
    int x = 10;
    for (TPBtnSize s : sizes) {
        for (bool on : {false, true}) {
            int y = 5;
            for (TPBtnColor c : colours) {
                auto* b = new TPushBtn(&host);
                b->SetSize(s);
                b->SetColor(c);
                b->SetState(on);
                b->move(x, y);
                y += 32;
            }
            x += 34;
        }
    }
    // Two disabled buttons in the default colour and size, released above pressed, so both
    // disabled pictures appear.
    for (bool on : {false, true}) {
        auto* b = new TPushBtn(&host);
        b->SetState(on);
        b->setEnabled(false);
        b->move(x + 10, 5 + (on ? 32 : 0));
    }
    host.show();
    Save(&host, "pushbuttons");
}

TEST(Gallery, SpinButtons)
{
    THost host(160, 60, FormColor);
    // a keeps its default size. b and c are given other sizes, and c is disabled.
    auto* a = new TSpinButton(&host);
    a->move(10, 10);
    auto* b = new TSpinButton(&host);
    b->setGeometry(40, 10, 15, 40);
    auto* c = new TSpinButton(&host);
    c->setGeometry(70, 10, 30, 40);
    c->setEnabled(false);
    auto* d = new TSpinButton(&host);
    d->setGeometry(110, 10, 20, 25);
    // d can take focus. It is focused and its down half is held pressed while the picture is
    // taken.
    d->SetTabStop(true);
    host.show();
    d->setFocus();
    MousePress(d->DownButton(), {3, 3});
    Save(&host, "spinbuttons");
    // The release comes after Save, so the press stays held only for the picture.
    MouseRelease(d->DownButton(), {3, 3});
}

TEST(Gallery, ArrowButtons)
{
    THost host(200, 90, FormColor);
    // One button per direction, 45 pixels apart in the top row.
    const TButtonDirection dirs[] = {arwUP, arwRIGHT, arwLEFT, arwDOWN};
    int x = 5;
    for (TButtonDirection d : dirs) {
        auto* a = new TArrowButton(&host);
        a->SetDirection(d);
        a->move(x, 5);
        x += 45;
    }
    auto* pressed = new TArrowButton(&host);
    pressed->move(5, 45);
    // The press goes to the button directly and is never released, so the picture shows its
    // pressed look.
    MousePress(pressed, {16, 20});
    auto* red = new TArrowButton(&host);
    red->SetButtonColor(Qt::red);
    red->SetDirection(arwRIGHT);
    // A larger, red, right-pointing button shows colour and scaling.
    red->setGeometry(50, 45, 60, 40);
    host.show();
    Save(&host, "arrowbuttons");
}

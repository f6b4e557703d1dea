/*
 * Scales widgets in two ways. Without DPI awareness, fixed windows, child geometry outside layouts
 * and explicitly sized fonts scale by the height in use over the design height. With DPI
 * awareness, button glyphs and tab fonts are redrawn from the logical DPI held in ScreenInfo.
 * ScreenSize and its override feed both the height scaling and the keep-on-screen checks.
 */
#include "app/gui/ScreenScaling.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/gui/WindowFrame.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace {

QSize g_screenOverride;

// Multiply-divide rounded half away from zero.
int MulDiv(int n, int m, int d)
{
    // Computed in double so n * m cannot overflow int; for example MulDiv(5, 3, 2) is 7.5, rounded
    // to 8.
    return int(std::lround(double(n) * m / d));
}

// Rounds halves to the even neighbour (the default floating-point rounding mode).
int RoundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// The screen height that fixed-size windows are scaled to.
int HeightInUse()
{
    if (!UseActualScreenHeight)
        return ChosenScreenHeight;
    const QSize s = ScreenSize();
    return s.isValid() ? s.height() : DesignScreenHeight;
}

bool InLayout(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Nested layouts are searched recursively, so a widget anywhere in the parent's layout
        // tree is left to the layout.
        if (item->widget() == w || InLayout(item->layout(), w))
            return true;
    }
    return false;
}

void ScaleFont(QWidget* w, int M, int D)
{
    QFont f = w->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * M / D);
    else if (f.pixelSize() > 0)
        f.setPixelSize(MulDiv(f.pixelSize(), M, D));
    w->setFont(f);
}

QSize ScaledSize(const QSize& s, int M, int D)
{
    return {MulDiv(s.width(), M, D), MulDiv(s.height(), M, D)};
}

void ScaleChildren(QWidget* parent, int M, int D)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        // Only fonts the widget set itself with an explicit size are scaled; inherited fonts
        // follow the parent, which is already scaled, so scaling them as well would apply the
        // factor twice.
        if (w->testAttribute(Qt::WA_SetFont) && (w->font().resolveMask() & QFont::SizeResolved))
            ScaleFont(w, M, D);
        if (!InLayout(parent->layout(), w)) {
            const QRect g = w->geometry();
            w->setGeometry(MulDiv(g.x(), M, D), MulDiv(g.y(), M, D), MulDiv(g.width(), M, D),
                           MulDiv(g.height(), M, D));
        }
        ScaleChildren(w, M, D);
    }
}

bool DpiScalingWanted()
{
    return ScreenInfo.HDPI_Aware && (ScreenInfo.CurrentScaleFactor != 96 || ScreenInfo.DPIGewijzigd);
}

} // namespace

void ReadScreenDpiState()
{
    ScreenInfo.HDPI_Aware = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScreenInfo.CurrentScaleFactor = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    ScreenInfo.DPIGewijzigd = ScreenInfo.CurrentScaleFactor > 96;
}

QSize ScreenSize()
{
    if (g_screenOverride.isValid())
        return g_screenOverride;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void SetScreenSizeOverride(const QSize& size)
{
    g_screenOverride = size;
}

void ScaleBy(QWidget* Form, int M, int D)
{
    // A D of zero would divide by zero, and M equal to D changes nothing, so both return at once.
    if (!Form || D == 0 || M == D)
        return;
    const QSize minimum = Form->minimumSize();
    const QSize maximum = Form->maximumSize();
    // A fixed-size window stays fixed at the scaled size; otherwise each bound is scaled only when
    // it is set, so a null minimum and the unbounded QWIDGETSIZE_MAX maximum are kept.
    if (minimum == maximum) {
        Form->setFixedSize(ScaledSize(minimum, M, D));
    } else {
        if (!minimum.isNull())
            Form->setMinimumSize(ScaledSize(minimum, M, D));
        if (maximum.width() < QWIDGETSIZE_MAX && maximum.height() < QWIDGETSIZE_MAX)
            Form->setMaximumSize(ScaledSize(maximum, M, D));
    }
    const QSize size = ScaledSize(Form->size(), M, D);
    ScaleFont(Form, M, D);
    ScaleChildren(Form, M, D);
    Form->resize(size);
}

void ScaleFormToScreen(QWidget* Form)
{
    // For example, a 1440-line screen scales by 1440 / 1080, so a form 300 pixels wide becomes
    // 400.
    if (!Form || ScreenInfo.HDPI_Aware)
        return;
    const int height = HeightInUse();
    if (height != DesignScreenHeight && height > 0)
        ScaleBy(Form, height, DesignScreenHeight);
}

namespace {

// The screen height a window was last scaled for (the design height at first).
const char* const ScaledHeightProperty = "CalidrexScaledHeight";

void ScaleFormToHeight(QWidget* Form, int height)
{
    if (!Form || height <= 0)
        return;
    const QVariant stored = Form->property(ScaledHeightProperty);
    // A form never scaled has no property and counts as being at the design height; after scaling
    // to 1440, ScaleFormToDesign scales it by 1080 / 1440 back.
    const int current = stored.isValid() ? stored.toInt() : DesignScreenHeight;
    ScaleBy(Form, height, current);
    Form->setProperty(ScaledHeightProperty, height);
}

} // namespace

void ScaleFormFromDesign(QWidget* Form)
{
    if (!ScreenInfo.HDPI_Aware)
        ScaleFormToHeight(Form, HeightInUse());
}

void ScaleFormToDesign(QWidget* Form)
{
    if (!ScreenInfo.HDPI_Aware)
        ScaleFormToHeight(Form, DesignScreenHeight);
}

void ScaleControlsForDpi(QWidget* Control)
{
    if (!Control || !DpiScalingWanted())
        return;
    for (QObject* o : Control->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        // QPushButton takes the bit-button slot and QToolButton the speed-button slot; every
        // non-window child is then recursed into, whatever its type.
        if (auto* bitBtn = qobject_cast<QPushButton*>(w))
            ScaleButtonGlyph(nullptr, bitBtn);
        else if (auto* speedButton = qobject_cast<QToolButton*>(w))
            ScaleButtonGlyph(speedButton, nullptr);
        else if (auto* notebook = qobject_cast<QTabWidget*>(w))
            ScaleTabFont(notebook);
        ScaleControlsForDpi(w);
    }
}

void ScaleButtonGlyph(QAbstractButton* SpeedButton, QAbstractButton* BitBtn)
{
    QAbstractButton* button = SpeedButton ? SpeedButton : BitBtn;
    if (!button || button->icon().isNull())
        return;
    const QVariant glyphs = button->property("NumGlyphs");
    // A missing, zero or negative NumGlyphs counts as one image.
    const int n = glyphs.isValid() ? qMax(1, glyphs.toInt()) : 1;
    // For example, at 144 DPI each image is 16 * 144 / 96 = 24 pixels, so a two-image strip
    // becomes 48 by 24.
    const int s = MulDiv(16, ScreenInfo.CurrentScaleFactor, 96);
    if (s <= 0)
        return;

    const QIcon icon = button->icon();
    // The glyph as drawn: the largest image the icon holds.
    QSize oldSize;
    for (const QSize& available : icon.availableSizes())
        if (available.width() * available.height() > oldSize.width() * oldSize.height())
            oldSize = available;
    if (oldSize.isEmpty())
        oldSize = button->iconSize();
    const QPixmap old = icon.pixmap(oldSize);

    QPixmap glyph(n * s, s);
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(glyph.rect(), old);
    }
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
}

void ScaleTabFont(QTabBar* Tabs)
{
    if (!Tabs)
        return;
    QFont f = Tabs->font();
    // For example, at 120 DPI, 120 / 96 * 9 is 11.25, which gives 11 points; at 96 DPI the font
    // stays at 9 points.
    f.setPointSize(RoundHalfEven(ScreenInfo.CurrentScaleFactor / 96.0 * 9));
    Tabs->setFont(f);
}

void ScaleTabFont(QTabWidget* Notebook)
{
    if (Notebook)
        ScaleTabFont(Notebook->tabBar());
}

double GetScreenScaleFactor()
{
    if (ScreenInfo.HDPI_Aware)
        return ScreenInfo.CurrentScaleFactor / 96.0;
    return HeightInUse() / double(DesignScreenHeight);
}

void KeepFormOnScreen(int& Top, int& Left)
{
    const QSize screen = ScreenSize();
    if (!screen.isValid())
        return;
    // A top at or below the bottom edge moves to a quarter of the screen height, and a left beyond
    // the right edge moves to 35 % of the width; on a 1920 by 1080 screen, a top of 1200 becomes
    // 270.
    if (Top >= screen.height())
        Top = RoundHalfEven(0.25 * screen.height());
    if (Left > screen.width())
        Left = RoundHalfEven(0.35 * screen.width());
    if (Top < 0)
        Top = 0;
}

void KeepFormOnScreen(QWidget* Form)
{
    if (!Form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Form->parentWidget()))
        Form = sub;
    const QPoint frame = WindowFrameRect(Form).topLeft();
    int top = frame.y();
    int left = frame.x();
    KeepFormOnScreen(top, left);
    // The frame moves only when a coordinate changed, so a window already on screen is left alone.
    if (top != frame.y() || left != frame.x())
        MoveWindowFrame(Form, QPoint(left, top));
}

void AanpassenFontMenu(QMenuBar* MenuBar)
{
    if (!MenuBar || ScreenInfo.HDPI_Aware)
        return;
    // For example, 1440 lines give f = 4/3 and a 12-point menu font; qMax keeps at least one point
    // on very small heights.
    const double f = HeightInUse() / double(DesignScreenHeight);
    QFont font(f > 1 ? QStringLiteral("Times New Roman") : QStringLiteral("Segoe UI"));
    font.setPointSize(qMax(1, RoundHalfEven(f * 9)));
    MenuBar->setFont(font);
    for (QMenu* menu : MenuBar->findChildren<QMenu*>())
        menu->setFont(font);
}

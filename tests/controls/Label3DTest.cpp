/*
 * Covers TLabel3D's escapement wrapping, auto size, drawing of relief, shadow, border and disabled
 * text, and link handling. The drawing tests place the label on a THost, grab the host and count
 * exact colours inside the label's geometry. The colours are therefore chosen to differ from the
 * host and from each other. The link tests replace UrlOpener with a recorder, so a click opens
 * nothing outside the test and its URL can be compared with the expected one.
 */
#include "ControlTestSupport.h"
#include "controls/Label3D.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <climits>

TEST(Label3D, EscapementIsBroughtIntoRange)
{
    // Escapement wraps into 1 to 360, and 360 stays 360: -10 becomes 350, 725 becomes 5 and -370
    // becomes 350.
    const std::pair<int, int> cases[] = {{-10, 350}, {725, 5}, {360, 360}, {90, 90}, {-370, 350}};
    for (const auto& [in, out] : cases) {
        TLabel3D l;
        l.SetEscapement(in);
        EXPECT_EQ(l.Escapement(), out) << in;
    }
}

TEST(Label3D, ShadowCopyLiesShiftDownAndRight)
{
    THost host;
    TLabel3D l(&host);
    l.SetAutoSize(false);
    l.setGeometry(5, 5, 120, 40);
    l.SetColor(Qt::white);
    l.SetFontColor(Qt::black);
    // The two relief colours. With tsShadow only the blue copy is drawn, so no green may appear.
    l.SetColorRR(Qt::blue, Qt::green);
    l.SetTextStyle(tsShadow);
    l.SetShift(3);
    l.SetCaption(QStringLiteral("HHH"));
    l.show();
    const QImage img = Grab(&host);
    const QRect area = l.geometry();
    const QRect text = InkBox(img, [](QColor c) { return c == QColor(Qt::black); }, area);
    const QRect copy = InkBox(img, [](QColor c) { return c == QColor(Qt::blue); }, area);
    ASSERT_FALSE(text.isNull());
    // The shadow copy extends past the text by the shift, so the bottom-right corners of the two
    // ink boxes differ by exactly (3,3).
    EXPECT_EQ(copy.bottomRight(), text.bottomRight() + QPoint(3, 3));
    EXPECT_EQ(CountColor(img, Qt::green, area), 0);
}

TEST(Label3D, ExtremeShiftDrawsWithoutOverflow)
{
    // The extreme shifts pass if painting finishes and the grab has the host's size.
    for (const int shift : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(shift);
        THost host;
        TLabel3D l(&host);
        l.SetAutoSize(false);
        l.setGeometry(5, 5, 120, 40);
        l.SetTextStyle(tsShadow);
        l.SetShift(shift);
        l.SetCaption(QStringLiteral("HHH"));
        l.show();
        const QImage img = Grab(&host);
        EXPECT_EQ(img.size(), host.size());
    }
}

TEST(Label3D, DisabledKeepsTheReliefAndWritesGrey)
{
    THost host;
    TLabel3D l(&host);
    l.SetAutoSize(false);
    l.setGeometry(5, 5, 120, 40);
    l.SetColor(Qt::white);
    l.SetFontColor(Qt::black);
    l.SetColorRR(Qt::blue, Qt::green);
    l.SetCaption(QStringLiteral("HHH"));
    l.setEnabled(false);
    l.show();
    const QImage img = Grab(&host);
    const QRect area = l.geometry();
    // When disabled, the blue relief stays, the text takes the palette's disabled window-text
    // colour, and no black text is drawn.
    EXPECT_GT(CountColor(img, Qt::blue, area), 0);
    EXPECT_GT(CountColor(img, l.palette().color(QPalette::Disabled, QPalette::WindowText), area), 0);
    EXPECT_EQ(CountColor(img, Qt::black, area), 0);
}

TEST(Label3D, RaisedBorderRings)
{
    THost host;
    TLabel3D l(&host);
    l.SetAutoSize(false);
    l.setGeometry(0, 0, 60, 30);
    l.SetColor(Qt::yellow);
    l.SetTextStyle(tsNone);
    l.SetBorderType(btRaised);
    l.SetBorderWidth(2);
    l.SetBorder(true);
    l.show();
    const QImage img = Grab(&host);
    const QColor grey(0x80, 0x80, 0x80);
    // With a raised border 2 pixels wide, rows 1–2 and column 1 are white and rows 27–28 and
    // column 58 are grey. The outermost rows 0 and 29 and the inner row 3 stay yellow, so the
    // border ring starts one pixel in.
    EXPECT_EQ(PixelAt(img, 20, 0), QColor(Qt::yellow));
    EXPECT_EQ(PixelAt(img, 20, 1), QColor(Qt::white));
    EXPECT_EQ(PixelAt(img, 20, 2), QColor(Qt::white));
    EXPECT_EQ(PixelAt(img, 1, 15), QColor(Qt::white));
    EXPECT_EQ(PixelAt(img, 20, 28), grey);
    EXPECT_EQ(PixelAt(img, 20, 27), grey);
    EXPECT_EQ(PixelAt(img, 58, 15), grey);
    EXPECT_EQ(PixelAt(img, 20, 29), QColor(Qt::yellow));
    EXPECT_EQ(PixelAt(img, 20, 3), QColor(Qt::yellow));
}

TEST(Label3D, AutoSizeOfTurnedText)
{
    TLabel3D l;
    l.SetCaption(QStringLiteral("Calidrex"));
    l.SetEscapement(90);
    const QFontMetrics fm(l.font());
    // At 90 degrees auto size swaps the axes: the width is the font height and the height is the
    // caption's advance.
    EXPECT_EQ(l.size(), QSize(fm.height(), fm.horizontalAdvance(l.Caption())));
}

TEST(Label3D, TurnedTextFillsItsAutoSizedLabel)
{
    for (const int angle : {45, 90, 135, 180, 225, 270, 315}) {
        THost host(300, 300);
        TLabel3D l(&host);
        l.SetTextStyle(tsNone);
        l.SetFontColor(Qt::black);
        l.SetColor(Qt::white);
        l.SetCaption(QStringLiteral("HHHHHHHH"));
        l.SetEscapement(angle);
        l.move(100, 100);
        const QImage img = Grab(&host);
        // Pixels with a grey level below 100 count as the black text. The whole host image is
        // searched, so ink outside the label would widen the box and fail contains().
        const QRect ink = InkBox(img, [](QColor c) { return qGray(c.rgb()) < 100; });
        const QRect label = l.geometry();
        ASSERT_FALSE(ink.isNull()) << angle;
        // The turned text stays inside the label and reaches across most of it.
        EXPECT_TRUE(label.contains(ink)) << angle;
        // For example, a 100x60 label needs the ink's width plus height to exceed 106.
        EXPECT_GT(ink.width() + ink.height(), (label.width() + label.height()) * 2 / 3) << angle;
    }
}

TEST(Label3D, OnlyWellFormedLinksAreOpened)
{
    struct Case {
        TLabelStyle style;
        const char* address;
        const char* url; // empty: nothing opened
    } const cases[] = {
        {lsWWWAddress, "https://www.example.com/help", "https://www.example.com/help"},
        {lsWWWAddress, "http://example.nl", "http://example.nl"},
        {lsWWWAddress, "mailto:info@example.com", "mailto:info@example.com"},
        // A web address without a scheme is opened over http; other text without
        // one is no web address.
        {lsWWWAddress, "www.example.com", "http://www.example.com"},
        {lsWWWAddress, "WWW.example.com/help?page=2", "http://www.example.com/help?page=2"},
        {lsWWWAddress, "example.com", ""},
        {lsWWWAddress, "https://", ""},
        {lsWWWAddress, "file:///etc/passwd", ""},
        {lsWWWAddress, "javascript:alert(1)", ""},
        {lsWWWAddress, "calc.exe", ""},
        {lsWWWAddress, "https://exa mple.com", ""},
        {lsEMailAddress, "info@example.com", "mailto:info@example.com"},
        {lsEMailAddress, "info@example.com?subject=Calidrex", "mailto:info@example.com?subject=Calidrex"},
        {lsEMailAddress, "not an address", ""},
        {lsEMailAddress, "a@b@c", ""},
        {lsEMailAddress, "mailto:info@example.com", ""},
        {lsDefault, "https://www.example.com", ""},
    };
    // Each case gets a fresh host and label. The click at (2,2) lands inside the label's
    // auto-sized area.
    for (const Case& c : cases) {
        THost host;
        TLabel3D l(&host);
        l.SetCaption(QStringLiteral("link"));
        l.SetLabelStyle(c.style);
        l.SetAddress(QString::fromUtf8(c.address));
        QStringList opened;
        int clicks = 0;
        // The recorder stores each URL as a string and reports success, so no real opening is
        // attempted.
        l.UrlOpener = [&](const QUrl& u) {
            opened << u.toString();
            return true;
        };
        l.OnClick = [&](QObject*) { ++clicks; };
        MouseClick(&l, {2, 2});
        const QStringList expected =
            *c.url ? QStringList{QString::fromUtf8(c.url)} : QStringList{};
        EXPECT_EQ(opened, expected) << c.address;
        // OnClick fires once per click whether or not a URL was opened.
        EXPECT_EQ(clicks, 1) << c.address;
    }
}

TEST(Label3D, EmptyMailAddressOnlyClicks)
{
    THost host;
    TLabel3D l(&host);
    l.SetCaption(QStringLiteral("mail"));
    l.SetLabelStyle(lsEMailAddress);
    int opened = 0, clicks = 0;
    // The opener counts its calls and returns true.
    l.UrlOpener = [&](const QUrl&) { return ++opened > 0; };
    l.OnClick = [&](QObject*) { ++clicks; };
    MouseClick(&l, {2, 2});
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(clicks, 1);
}

TEST(Label3D, HoveredLinkIsUnderlinedInTheActiveColour)
{
    TLabel3D l;
    l.SetLabelStyle(lsWWWAddress);
    l.SetFontColor(Qt::blue);
    // The label is never shown. Enter and leave events are sent directly, switching the hover look
    // on and off.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&l, &enter);
    EXPECT_TRUE(l.font().underline());
    EXPECT_EQ(l.FontColor(), QColor(Qt::red));
    EXPECT_EQ(l.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&l, &leave);
    EXPECT_FALSE(l.font().underline());
    EXPECT_EQ(l.FontColor(), QColor(Qt::blue));
}

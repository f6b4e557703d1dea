// The report preview offscreen: the go-to-page menu and its groups, zoom by
// keyboard and by value, the page-fit and page-width formulas, page turning
// with keys, arrows and the outline, the page picture against the player's, and
// gallery pictures at three zoom levels and of the preview window.

#include "PreviewFixture.h"

#include "pdf/gui/GDIPagesPreview.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace qpdf;

namespace {

struct ShownPreview {
    TGDIPagesPreview View;
    explicit ShownPreview(IReportPageSource& pages, QSize size = QSize(800, 600))
    {
        View.resize(size);
        View.show();
        View.SetPages(&pages);
    }
};

QStringList Texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

QMenu* GotoMenu(TGDIPagesPreview& view)
{
    emit view.PopupMenu()->aboutToShow();
    return view.PopupMenu()->findChild<QAction*>(QStringLiteral("rGotoPage"))->menu();
}

QWidget* Surface(TGDIPagesPreview& view)
{
    return view.findChild<QWidget*>(QStringLiteral("PreviewSurface"));
}

void SaveToGallery(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name));
}

} // namespace

// Up to ten pages one item per page; beyond, groups of ten, the last one named
// by the pages it holds.
TEST(GDIPagesPreview, GotoPageMenuGroupsTenPages)
{
    const struct {
        int pages;
        QStringList items;
        int lastGroupSize;
    } cases[] = {
        {25, {"Pages 1 to 10", "Pages 11 to 20", "Pages 21 to 25"}, 5},
        {11, {"Pages 1 to 10", "Pages 11 to 11"}, 1},
        {3, {"Page 1", "Page 2", "Page 3"}, 0},
    };
    for (const auto& c : cases) {
        TReportPageList report = c.pages == 25 ? Report25() : MakeReport(c.pages);
        ShownPreview preview(report);
        const QMenu* menu = GotoMenu(preview.View);
        EXPECT_EQ(Texts(menu), c.items) << c.pages << " pages";
        if (c.lastGroupSize > 0) {
            EXPECT_EQ(menu->actions().last()->menu()->actions().size(), c.lastGroupSize) << c.pages << " pages";
        }
    }
    ShownPreview preview(Report25());
    const QMenu* menu = GotoMenu(preview.View);
    const QList<QAction*> last = menu->actions().last()->menu()->actions();
    EXPECT_EQ(last.first()->text(), QStringLiteral("Page 21"));
    EXPECT_FALSE(menu->actions().first()->menu()->actions().first()->isEnabled()) << "the current page";
    last[2]->trigger();
    EXPECT_EQ(preview.View.CurrentPreviewPage(), 23);
    EXPECT_FALSE(preview.View.findChild<QAction*>(QStringLiteral("rNextPage"))->isEnabled() &&
                 preview.View.CurrentPreviewPage() == 25);
}

// Ctrl+Plus and Ctrl+Minus step to the next multiple of 20 within 20..200;
// a value outside -2, -1 and 10..200 is ignored.
TEST(GDIPagesPreview, ZoomByKeyboardAndByValue)
{
    ShownPreview preview(Report25());
    TGDIPagesPreview& view = preview.View;
    const struct {
        int start;
        Qt::Key key;
        int expected;
    } keys[] = {
        {60, Qt::Key_Plus, 80}, {60, Qt::Key_Minus, 40}, {30, Qt::Key_Minus, 30}, {20, Qt::Key_Minus, 20},
        {190, Qt::Key_Plus, 200}, {200, Qt::Key_Plus, 200}, {75, Qt::Key_Plus, 80}, {75, Qt::Key_Minus, 40},
    };
    for (const auto& c : keys) {
        view.SetZoom(c.start);
        ASSERT_EQ(view.Zoom(), c.start);
        QTest::keyClick(&view, c.key, Qt::ControlModifier);
        EXPECT_EQ(view.Zoom(), c.expected) << c.start << (c.key == Qt::Key_Plus ? " in" : " out");
        EXPECT_EQ(view.ZoomStatus(), TZoomStatus::zsPercent);
    }
    view.SetZoom(60);
    for (int ignored : {5, 250, 0, 9, 201, -3}) {
        view.SetZoom(ignored);
        EXPECT_EQ(view.Zoom(), 60) << ignored;
    }
    for (int accepted : {10, 200}) {
        view.SetZoom(accepted);
        EXPECT_EQ(view.Zoom(), accepted);
    }
}

// Page fit: max(min(trunc((W - 20) x 100 / 794), trunc((H - 20) x 100 / 1123)), 10)
// for a sheet of 794 x 1123 px at 96 px per inch; page width the first term
// alone when the page then fits the height.
TEST(GDIPagesPreview, PageFitAndPageWidthFormulas)
{
    const struct {
        QSize client;
        int zoomValue;
        int expected;
    } cases[] = {
        {{834, 1163}, -2, 101}, // 102 across, 101 down
        {{420, 600}, -2, 50},   // 50 across, 51 down
        {{100, 100}, -2, 10},   // 7 down, raised to 10
        {{500, 2000}, -1, 60},
    };
    for (const auto& c : cases) {
        ShownPreview preview(Report25(), c.client);
        preview.View.SetZoom(c.zoomValue);
        EXPECT_EQ(preview.View.Zoom(), c.expected) << c.client.width() << "x" << c.client.height();
        EXPECT_EQ(preview.View.ZoomStatus(),
                  c.zoomValue == -2 ? TZoomStatus::zsPageFit : TZoomStatus::zsPageWidth);
        const QSize page = preview.View.PageSizeInPreview();
        EXPECT_EQ(page, QSize(794 * c.expected / 100, 1123 * c.expected / 100));
    }
}

// Page Down at the bottom of page 2 shows page 3 at its top; inside a page it
// scrolls by the view's height less one line; Page Up at the top of page 3
// goes back to the bottom of page 2; Ctrl+Page Down goes to the last page.
TEST(GDIPagesPreview, PageKeysTurnPagesAtTheEnds)
{
    TReportPageList report = MakeReport(3);
    ShownPreview preview(report);
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(150);
    view.SetCurrentPreviewPage(2);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.CurrentPreviewPage(), 2);
    EXPECT_EQ(bar->value(), view.viewport()->height() - 28) << "a line of 19 px is 28 px at 150 %";
    bar->setValue(bar->maximum());
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.CurrentPreviewPage(), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view.SurfaceGeometry().top(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QTest::keyClick(&view, Qt::Key_PageDown);
    bar->setValue(0);
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(view.CurrentPreviewPage(), 2);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(view.CurrentPreviewPage(), 3);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 28);
}

// The arrows on the sheet's top corners turn pages; page 1 has no left arrow.
TEST(GDIPagesPreview, PageTurnArrows)
{
    TReportPageList report = MakeReport(3);
    ShownPreview preview(report);
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(50);
    QWidget* surface = Surface(view);
    surface->grab(); // paints, which places the arrows
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(15, 20));
    EXPECT_EQ(view.CurrentPreviewPage(), 1) << "no left arrow on page 1";
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(surface->width() - 15, 20));
    EXPECT_EQ(view.CurrentPreviewPage(), 2);
    surface->grab();
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(15, 20));
    EXPECT_EQ(view.CurrentPreviewPage(), 1);
}

// The outline fills the Bookmarks menu, each entry under the nearest earlier
// one of a lower level; every entry, one with entries under it too, can be
// chosen and goes to its page and position.
TEST(GDIPagesPreview, BookmarksMenuNestsTheOutline)
{
    TReportPageList report = MakeReport(4);
    report.Outlines = true;
    report.OutlineEntries = {{"Input", 1, 1, 100}, {"Layers", 2, 1, 400}, {"Loads", 2, 2, 200},
                             {"Results", 1, 3, 0},  {"Tables", 2, 4, 561}, {"Notes", 1, 2, 0}};
    ShownPreview preview(report);
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(100);
    emit view.PopupMenu()->aboutToShow();
    QAction* bookmarks = view.findChild<QAction*>(QStringLiteral("rBookmarks"));
    ASSERT_TRUE(bookmarks->isEnabled());
    const QMenu* top = bookmarks->menu();
    EXPECT_EQ(Texts(top), QStringList({"Input", "Results", "Notes"}));
    ASSERT_NE(top->actions()[0]->menu(), nullptr);
    ASSERT_NE(top->actions()[1]->menu(), nullptr);
    // an entry with entries under it comes first in its own submenu
    EXPECT_EQ(Texts(top->actions()[0]->menu()), QStringList({"Input", "", "Layers", "Loads"}));
    EXPECT_EQ(Texts(top->actions()[1]->menu()), QStringList({"Results", "", "Tables"}));

    // The items a click chooses (no submenu, no separator), in menu order.
    QVector<QAction*> chosen;
    const std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator())
                chosen << a;
    };
    collect(top);
    ASSERT_EQ(chosen.size(), report.OutlineEntries.size());
    for (int k = 0; k < chosen.size(); ++k) {
        const TReportOutlineEntry& entry = report.OutlineEntries[k];
        EXPECT_EQ(chosen[k]->text(), entry.Title);
        view.SetCurrentPreviewPage(entry.Page == 1 ? 2 : 1);
        chosen[k]->trigger();
        EXPECT_EQ(view.CurrentPreviewPage(), entry.Page) << entry.Title.toStdString();
    }
    chosen[4]->trigger(); // Tables
    // Half-way down the sheet: half the surface's height, within the bar's range.
    EXPECT_EQ(view.verticalScrollBar()->value(),
              std::min(view.SurfaceGeometry().height() / 2, view.verticalScrollBar()->maximum()));
}

// The page on the surface is the player's smoothed picture of the recording
// at the preview's size.
TEST(GDIPagesPreview, GrabbedPageEqualsThePlayersImage)
{
    ShownPreview preview(Report25());
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(50);
    view.SetCurrentPreviewPage(7);
    const QSize page = view.PageSizeInPreview();
    ASSERT_EQ(page, QSize(397, 561));
    const QImage grabbed = Surface(view)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect sheet(10, 10, page.width(), page.height());
    const QImage shown = grabbed.copy(sheet.adjusted(1, 1, -1, -1));

    QImage expected(page, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        emf::EmfPlayer player;
        ASSERT_TRUE(player.play(emf::EmfReader(Report25().Pages[6].MetaFile), p, QRectF(QPointF(0, 0), QSizeF(page))));
    }
    expected = expected.copy(QRect(QPoint(1, 1), page - QSize(2, 2)));
    ASSERT_EQ(shown.size(), expected.size());
    long differing = 0, inked = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 24;
            inked += qGray(b) < 200;
        }
    EXPECT_LT(differing, shown.width() * shown.height() / 500) << "pixels off by more than 24 levels";
    EXPECT_GT(inked, 2000) << "the page is not blank";
    SaveToGallery(grabbed, QStringLiteral("preview-surface-page7.png"));
}

// The preview at page fit, 100 % and page width.
TEST(GDIPagesPreview, GalleryAtThreeZoomLevels)
{
    ShownPreview preview(Report25(), QSize(700, 800));
    TGDIPagesPreview& view = preview.View;
    const struct {
        int zoom;
        const char* name;
    } cases[] = {{-2, "preview-page-fit.png"}, {100, "preview-zoom-100.png"}, {-1, "preview-page-width.png"}};
    for (const auto& c : cases) {
        view.SetZoom(c.zoom);
        SaveToGallery(view.grab().toImage(), QString::fromLatin1(c.name));
    }
}

// The modal window: a button column mirroring the menu, the page label, and
// the view placed beside it and given back afterwards.
TEST(GDIPagesPreview, PreviewWindow)
{
    ShownPreview preview(Report25());
    TGDIPagesPreview& view = preview.View;
    QStringList visible;
    QString label;
    bool inForm = false;
    QTimer::singleShot(0, [&] {
        QDialog* form = view.PreviewForm();
        ASSERT_NE(form, nullptr);
        inForm = view.window() == form;
        for (const QPushButton* b : form->findChildren<QPushButton*>())
            if (b->isVisibleTo(form))
                visible << b->objectName();
        view.PopupMenuItemClick(PreviewTag::NextPage);
        label = form->findChild<QLabel*>(QStringLiteral("PreviewPageCountLabel"))->text();
        SaveToGallery(form->grab().toImage(), QStringLiteral("preview-window.png"));
        QTest::keyClick(&view, Qt::Key_Escape);
    });
    view.ShowPreviewForm({TGdiPagePreviewButton::rNextPage, TGdiPagePreviewButton::rPreviousPage,
                          TGdiPagePreviewButton::rGotoPage, TGdiPagePreviewButton::rZoom,
                          TGdiPagePreviewButton::rPrint, TGdiPagePreviewButton::rClose});
    EXPECT_TRUE(inForm);
    EXPECT_EQ(visible, QStringList({"rNextPage", "rPreviousPage", "rGotoPage", "rZoom", "rPrint", "rClose"}));
    EXPECT_EQ(label, QStringLiteral("Page 2 / 25"));
    EXPECT_EQ(view.PreviewForm(), nullptr);
    EXPECT_EQ(view.window(), &view) << "the view is given back";
    EXPECT_EQ(view.ZoomStatus(), TZoomStatus::zsPageFit);
}

// A link under the mouse is highlighted; a click goes to its bookmark.
TEST(GDIPagesPreview, LinkLeadsToItsBookmark)
{
    TReportPageList report = MakeReport(4);
    report.LinkList = {{"Tables", 1, QRect(QPoint(100, 200), QPoint(400, 260))}};
    report.Bookmarks = {{"Tables", {3, 0}}};
    ShownPreview preview(report);
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(50);
    QWidget* surface = Surface(view);
    // Sheet (100, 200)..(400, 260) at half size, 10 px in: (60, 110)..(210, 140).
    QTest::mouseMove(surface, QPoint(40, 100));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(view.CurrentPreviewPage(), 1) << "outside the link";
    QTest::mouseMove(surface, QPoint(150, 125));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 125));
    EXPECT_EQ(view.CurrentPreviewPage(), 3);
    EXPECT_TRUE(view.GotoBookmark(QStringLiteral("Tables")));
    EXPECT_FALSE(view.GotoBookmark(QStringLiteral("Missing")));
}

// The window's "Go to Page..." button lists the pages as they are when it
// opens: on page 3 of 25 page 3 is the one disabled.
TEST(GDIPagesPreview, GotoPageButtonShowsTheCurrentPage)
{
    ShownPreview preview(Report25());
    TGDIPagesPreview& view = preview.View;
    QStringList disabled;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        view.PopupMenuItemClick(3);
        auto* button = view.PreviewForm()->findChild<QPushButton*>(QStringLiteral("rGotoPage"));
        ASSERT_NE(button, nullptr);
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shown = true;
            for (const QAction* a : menu->actions().first()->menu()->actions())
                if (!a->isEnabled())
                    disabled << a->text();
            menu->close();
            view.PreviewForm()->close();
        });
        button->showMenu();
    });
    view.ShowPreviewForm({TGdiPagePreviewButton::rNextPage, TGdiPagePreviewButton::rGotoPage,
                          TGdiPagePreviewButton::rClose});
    EXPECT_TRUE(shown);
    EXPECT_EQ(disabled, QStringList{QStringLiteral("Page 3")});
}

// A link under the mouse gets a visible dotted frame on its rectangle.
TEST(GDIPagesPreview, LinkUnderTheMouseIsFramed)
{
    TReportPageList report = MakeReport(2);
    report.LinkList = {{"Tables", 1, QRect(QPoint(100, 200), QPoint(400, 260))}};
    ShownPreview preview(report);
    TGDIPagesPreview& view = preview.View;
    view.SetZoom(50);
    QWidget* surface = Surface(view);
    QTest::mouseMove(surface, QPoint(30, 300));
    const QImage before = surface->grab().toImage();
    // Sheet (100, 200)..(400, 260) at half size, 10 px in: about (60, 110)..(210, 140).
    QTest::mouseMove(surface, QPoint(150, 125));
    const QImage after = surface->grab().toImage();
    const auto near = [](int v, int edge) { return std::abs(v - edge) <= 1; };
    int changedOnFrame = 0, changedElsewhere = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            const bool onFrame = ((near(x, 60) || near(x, 210)) && y >= 108 && y <= 141) ||
                                 ((near(y, 110) || near(y, 140)) && x >= 59 && x <= 211);
            ++(onFrame ? changedOnFrame : changedElsewhere);
        }
    EXPECT_GT(changedOnFrame, 150) << "every other pixel of a frame of 2 x (150 + 30)";
    EXPECT_EQ(changedElsewhere, 0);
    QTest::mouseMove(surface, QPoint(30, 300));
    EXPECT_EQ(surface->grab().toImage(), before) << "the frame goes with the mouse";
}

// After the window the view is back in its place in its parent's layout,
// between the controls around it, as large as before.
TEST(GDIPagesPreview, ViewGoesBackIntoItsLayout)
{
    TReportPageList report = MakeReport(3);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* above = new QPushButton(QStringLiteral("Above"), &host);
    auto* view = new TGDIPagesPreview(&host);
    auto* below = new QPushButton(QStringLiteral("Below"), &host);
    column->addWidget(above);
    column->addWidget(view, 1);
    column->addWidget(below);
    host.resize(600, 700);
    host.show();
    view->SetPages(&report);
    QApplication::processEvents();
    const QRect place = view->geometry();
    int indexMeanwhile = -2;
    QTimer::singleShot(0, [&] {
        indexMeanwhile = column->indexOf(view);
        view->PreviewForm()->close();
    });
    view->ShowPreviewForm({TGdiPagePreviewButton::rClose});
    QApplication::processEvents();
    EXPECT_EQ(indexMeanwhile, -1) << "the view was in the window";
    EXPECT_EQ(view->parentWidget(), &host);
    EXPECT_EQ(column->indexOf(view), 1);
    EXPECT_EQ(column->count(), 3) << "no stand-in left behind";
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), place);
    EXPECT_FALSE(view->geometry().intersects(above->geometry()));
    EXPECT_FALSE(view->geometry().intersects(below->geometry()));
}

// The preview's popup menu, its commands, printing from it, and the modal
// preview window with its button column.

#include "pdf/gui/GDIPagesPreview.h"

#include "pdf/PellmarReport.h"
#include "pdf/ReportPreviewPages.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace qpdf {

namespace {

const char* const kMainCaptions =
    "&Next page,&Previous page,&Go to Page...,&Zoom...,&Bookmarks,Copy Page as &Text,P&rint,PDF &Export,&Close,"
    "Page fit,Page width";
const char* const kPageCaptions = "Pages %d to %d,Page %d";
// Each zoom value z gets the tag ZoomPercent - z, so 125 becomes -1125; PopupMenuItemClick turns
// it back into 125 as ZoomPercent - tag.
const int kZoomValues[] = {25, 50, 75, 100, 125, 150, 200};
// Item k carries tag -(k + 1) and matches kButtonNames[k], the first nine captions and the button
// enum value k + 1 (rNextPage is 1).
constexpr int kMainItemCount = 9;
// A page count above this splits the Go to Page menu into groups of this many pages.
constexpr int kPagesPerGroup = 10;

const char* const kButtonNames[kMainItemCount] = {"rNextPage", "rPreviousPage", "rGotoPage",
                                                   "rZoom",     "rBookmarks",    "rPageAsText",
                                                   "rPrint",    "rExportPDF",    "rClose"};

QStringList Captions(const char* texts)
{
    return QString::fromLatin1(texts).split(QLatin1Char(','));
}

// Fills the "%d" of `text` in order.
QString Format(const QString& text, std::initializer_list<int> values)
{
    // Each replace takes the first "%d" still left, so the values fill from left to right: "Page
    // %d / %d" with {3, 12} gives "Page 3 / 12".
    QString result = text;
    for (int v : values)
        result.replace(result.indexOf(QLatin1String("%d")), 2, QString::number(v));
    return result;
}

int TagOf(const QAction* action)
{
    // Reads the tag that NewPopupMenuItem or BuildPopupMenu stored in the action's data.
    return action->data().toInt();
}

// Empties `menu` with its submenus (which clear() leaves alive).
void ClearMenu(QMenu* menu)
{
    // Only the direct submenus are deleted; deeper ones are their children and go with them, so
    // rebuilt menus do not pile up hidden submenus.
    for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    menu->clear();
}

} // namespace

// The tag goes into the action's data, for TagOf, and into the triggered handler, so choosing the
// item runs PopupMenuItemClick with that same tag.
QAction* TGDIPagesPreview::NewPopupMenuItem(const QString& caption, int tag, QMenu* subMenu)
{
    QMenu* menu = subMenu ? subMenu : fPopupMenu;
    QAction* item = menu->addAction(caption);
    item->setData(tag);
    connect(item, &QAction::triggered, this, [this, tag] { PopupMenuItemClick(tag); });
    return item;
}

// Can run again on a menu that already exists: it empties the menu and fills it anew, so
// fMainItems always holds the nine current main items.
void TGDIPagesPreview::BuildPopupMenu()
{
    if (!fPopupMenu) {
        fPopupMenu = new QMenu(this);
        fPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
        connect(fPopupMenu, &QMenu::aboutToShow, this, &TGDIPagesPreview::RefreshPopupMenu);
    }
    ClearMenu(fPopupMenu);
    fMainItems.clear();
    const QStringList captions = Captions(kMainCaptions);
    for (int k = 0; k < kMainItemCount; ++k) {
        // k = 0 gives -1 (NextPage) and k = 8 gives -9 (Close), which matches the PreviewTag
        // values.
        const int tag = -(k + 1);
        QAction* item = nullptr;
        // These three items only open submenus and have no triggered handler. They still carry
        // their tag so that AddPreviewButtons can read it. The zoom submenu is filled once, below.
        if (tag == PreviewTag::GotoPage || tag == PreviewTag::Zoom || tag == PreviewTag::Bookmarks) {
            auto* sub = new QMenu(captions[k], fPopupMenu);
            item = fPopupMenu->addMenu(sub);
            item->setData(tag);
            // Shown from the popup menu or from the window's button, it is made as it opens.
            if (tag == PreviewTag::GotoPage)
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { FillGotoPageMenu(sub); });
            else if (tag == PreviewTag::Bookmarks)
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { FillBookmarksMenu(sub); });
        } else {
            item = NewPopupMenuItem(captions[k], tag);
        }
        item->setObjectName(QString::fromLatin1(kButtonNames[k]));
        fMainItems.push_back(item);
    }
    // A main item's index is -tag - 1, so Zoom (-4) is item 3.
    QMenu* zoom = fMainItems[-PreviewTag::Zoom - 1]->menu();
    NewPopupMenuItem(captions[9], PreviewTag::PageFit, zoom)->setObjectName(QStringLiteral("PageFit"));
    NewPopupMenuItem(captions[10], PreviewTag::PageWidth, zoom)->setObjectName(QStringLiteral("PageWidth"));
    for (int z : kZoomValues)
        NewPopupMenuItem(QStringLiteral("%1 %").arg(z), PreviewTag::ZoomPercent - z, zoom)
            ->setObjectName(QStringLiteral("Zoom%1").arg(z));
    fMainItems[-PreviewTag::Close - 1]->setVisible(false); // the window's button only
}

// Runs as the menu opens and from ShowPreviewForm. It updates the items first, so handlers of
// PopupMenuPopup see them current and may add items of their own.
void TGDIPagesPreview::RefreshPopupMenu()
{
    UpdateMenuItems();
    emit PopupMenuPopup();
}

void TGDIPagesPreview::UpdateMenuItems()
{
    // Any action that is not a main item is taken out of the menu, including items that
    // PopupMenuPopup handlers added the last time. Only those the menu itself owns are deleted;
    // the others are just detached.
    const QList<QAction*> actions = fPopupMenu->actions();
    for (QAction* a : actions)
        if (!fMainItems.contains(a)) {
            fPopupMenu->removeAction(a);
            if (a->parent() == fPopupMenu)
                a->deleteLater();
        }
    // With no pages the count is 0, so Next page, Go to Page and Bookmarks are all disabled.
    const int count = fPages ? fPages->PageCount() : 0;
    fMainItems[-PreviewTag::NextPage - 1]->setEnabled(fCurrPreviewPage < count);
    fMainItems[-PreviewTag::PreviousPage - 1]->setEnabled(fCurrPreviewPage > 1);
    QAction* gotoPage = fMainItems[-PreviewTag::GotoPage - 1];
    gotoPage->setEnabled(count > 1);
    // The Go to Page menu is filled here for the popup menu, and filled again by its own
    // aboutToShow when a window button opens it.
    FillGotoPageMenu(gotoPage->menu());
    QAction* bookmarks = fMainItems[-PreviewTag::Bookmarks - 1];
    FillBookmarksMenu(bookmarks->menu());
    bookmarks->setEnabled(fPages && fPages->UseOutlines() && !fPages->Outline().isEmpty());
}

// Page items use the page number itself (1..count) as the tag, which PopupMenuItemClick treats as
// "show this page". The current page is disabled.
void TGDIPagesPreview::FillGotoPageMenu(QMenu* menu)
{
    ClearMenu(menu);
    const int count = fPages ? fPages->PageCount() : 0;
    const QStringList captions = Captions(kPageCaptions);
    const auto addPage = [&](QMenu* parent, int page) {
        QAction* item = NewPopupMenuItem(Format(captions[1], {page}), page, parent);
        item->setObjectName(QStringLiteral("Page%1").arg(page));
        item->setEnabled(page != fCurrPreviewPage);
    };
    if (count <= kPagesPerGroup) {
        for (int page = 1; page <= count; ++page)
            addPage(menu, page);
        return;
    }
    // With 23 pages the groups are 1-10, 11-20 and 21-23. Group items carry PageGroup, which
    // PopupMenuItemClick ignores.
    for (int first = 1; first <= count; first += kPagesPerGroup) {
        // The last group names the pages it really holds.
        const int last = std::min(first + kPagesPerGroup - 1, count);
        auto* group = new QMenu(Format(captions[0], {first, last}), menu);
        QAction* item = menu->addMenu(group);
        item->setData(PreviewTag::PageGroup);
        item->setObjectName(QStringLiteral("PageGroup%1").arg(first));
        for (int page = first; page <= last; ++page)
            addPage(group, page);
    }
}

// An entry with entries under it holds them in a submenu of its title, and
// comes first in it itself: a menu item that opens a submenu is not chosen.
void TGDIPagesPreview::FillBookmarksMenu(QMenu* menu)
{
    ClearMenu(menu);
    const QVector<TReportOutlineEntry> outline = fPages ? fPages->Outline() : QVector<TReportOutlineEntry>();
    struct Open {
        int Level;
        QMenu* Menu; // where the entries under it go
    };
    QVector<Open> open; // the chain of entries a later one may nest under
    // Pops every open entry at the same or a deeper level, so only strict ancestors stay. For
    // levels 1,2,2,1, both 2s go under the first 1, and the second 1 goes back to the top.
    for (int k = 0; k < outline.size(); ++k) {
        while (!open.isEmpty() && open.last().Level >= outline[k].Level)
            open.removeLast();
        QMenu* parent = open.isEmpty() ? menu : open.last().Menu;
        // Only the next entry decides this: an entry whose next one is deeper gets a submenu.
        const bool hasEntriesUnder = k + 1 < outline.size() && outline[k + 1].Level > outline[k].Level;
        if (hasEntriesUnder) {
            auto* sub = new QMenu(outline[k].Title, parent);
            QAction* holder = parent->addMenu(sub);
            holder->setObjectName(QStringLiteral("OutlineGroup%1").arg(k));
            parent = sub;
        }
        // Outline entry k gets tag Outline - k, so entry 3 is -2003.
        QAction* item = NewPopupMenuItem(outline[k].Title, PreviewTag::Outline - k, parent);
        item->setObjectName(QStringLiteral("Outline%1").arg(k));
        if (hasEntriesUnder) {
            // Inside its submenu, the entry's own item comes first and a separator divides it from
            // the entries under it.
            parent->addSeparator();
            open.push_back({outline[k].Level, parent});
        }
    }
}

void TGDIPagesPreview::PopupAt(QPoint globalPos)
{
    fPopupMenu->popup(globalPos);
}

// Tags from 1 to the page count are pages. Tags at Outline or below are outline entries. Tags from
// -1999 to -1001 are zoom percents. The rest are the main tags.
void TGDIPagesPreview::PopupMenuItemClick(int tag)
{
    const int count = fPages ? fPages->PageCount() : 0;
    // The signal goes out only for tag 0 and for positive tags past the last page, which this
    // method does not act on itself.
    if (tag == 0 || tag > count)
        emit PopupMenuClick(tag);
    if (tag >= 1 && tag <= count) {
        ShowPage(tag);
    } else if (tag <= PreviewTag::Outline) {
        const QVector<TReportOutlineEntry> outline = fPages ? fPages->Outline() : QVector<TReportOutlineEntry>();
        // Tag -2003 gives k = 3. An index past the current outline is ignored.
        const int k = PreviewTag::Outline - tag;
        if (k < outline.size())
            GotoPosition(outline[k].Page, outline[k].Y);
    } else if (tag < PreviewTag::ZoomPercent) {
        SetZoom(PreviewTag::ZoomPercent - tag);
    } else {
        switch (tag) {
        case PreviewTag::NextPage: ShowPage(fCurrPreviewPage + 1); break;
        case PreviewTag::PreviousPage: ShowPage(fCurrPreviewPage - 1); break;
        case PreviewTag::PageAsText: CopyPageAsText(); break;
        case PreviewTag::Print:
            // Asks with the print dialog, and closes the window only when printing succeeded.
            if (PrintPages(-1, -1) && fPreviewForm)
                fPreviewForm->close();
            break;
        case PreviewTag::ExportPDF: ExportPDF(); break;
        case PreviewTag::Close:
            if (fPreviewForm)
                fPreviewForm->close();
            break;
        case PreviewTag::PageFit: SetZoom(-2); break;
        case PreviewTag::PageWidth: SetZoom(-1); break;
        default: break; // the submenu items open their own menus
        }
    }
    // Gives the keys back to the view after a menu or button click in the window.
    if (fPreviewForm)
        setFocus();
}

void TGDIPagesPreview::CopyPageAsText()
{
    // PageText takes a 0-based index, while fCurrPreviewPage is 1-based.
    if (fPages)
        QApplication::clipboard()->setText(fPages->PageText(fCurrPreviewPage - 1));
}

// Asks for the PDF file, shows errors and opens the file with the desktop's
// viewer, unless the program set services of its own.
void TGDIPagesPreview::ExportPDF()
{
    if (!fPages)
        return;
    // The installed services are taken and an empty set is put in their place. Only the services
    // the program left empty get the view's dialogs. The scope guard puts the program's own
    // services back on any return.
    TReportExportServices services = SetReportExportServices({});
    const TReportExportServices programs = services;
    if (!services.ChoosePdfFile)
        services.ChoosePdfFile = [this](const QString& title, const QString& initialName) {
            // A non-native save dialog that asks before overwriting and adds ".pdf" when no suffix
            // is typed.
            QFileDialog dialog(this, title, initialName, QStringLiteral("Acrobat File (*.pdf)"));
            dialog.setObjectName(QStringLiteral("ExportPdfDialog"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(QStringLiteral("pdf"));
            dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        };
    if (!services.ShowError)
        services.ShowError = [this](const QString& message) {
            QMessageBox box(QMessageBox::Critical, QString(), message, QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("ExportPdfError"));
            box.exec();
        };
    SetReportExportServices(services);
    const auto restore = qScopeGuard([&programs] { SetReportExportServices(programs); });
    fPages->ExportPDF(QString(), true, true);
}

// Returns false with no pages, a cancelled dialog, no file chosen or a refused file; otherwise it
// returns what PrintReportPages returns.
bool TGDIPagesPreview::PrintPages(int printFrom, int printTo)
{
    const int count = fPages ? fPages->PageCount() : 0;
    if (count == 0)
        return false;
    QPrinter& printer = Printer();
    if (printFrom < 0) {
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        dialog.setMinMax(1, count);
        dialog.setFromTo(1, count);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Choosing "all pages" gives 1 to 0, and PrintReportPages reads a 0 "to" as the last page.
        printFrom = printer.printRange() == QPrinter::PageRange ? printer.fromPage() : 1;
        printTo = printer.printRange() == QPrinter::PageRange ? printer.toPage() : 0;
    }
    // Without a printer the pages go to a PDF file.
    if ((printer.outputFormat() == QPrinter::PdfFormat || !PrinterInstalled()) && printer.outputFileName().isEmpty()) {
        const QString caption = fPages->Caption();
        const QString file = ChoosePrintFile
                                 ? ChoosePrintFile()
                                 : QFileDialog::getSaveFileName(this, caption, caption + QStringLiteral(".pdf"),
                                                                QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }
    // A copy, so the default error handler is never stored in PrintOptions.
    TReportPrintOptions options = PrintOptions;
    if (!options.ShowError)
        options.ShowError = [this](const QString& message) {
            QMessageBox::warning(this, windowTitle(), message);
        };
    // Printed to a file, the pages go only where a save may go.
    if (const QString file = printer.outputFileName(); !file.isEmpty()) {
        // A non-empty fault means the file may not be written. Nothing is printed, and the user
        // sees the file name with the reason.
        if (const QString fault = SaveTargetFault(file); !fault.isEmpty()) {
            options.ShowError(file + QLatin1Char('\n') + fault);
            return false;
        }
    }
    return PrintReportPages(*fPages, printer, printFrom, printTo, options);
}

// Applies the same enabling rules as UpdateMenuItems to the window's buttons, finding each command
// through the button's "tag" property.
void TGDIPagesPreview::UpdatePreviewControls()
{
    const int count = fPages ? fPages->PageCount() : 0;
    if (PreviewPageCountLabel)
        PreviewPageCountLabel->setText(Format(QStringLiteral("Page %d / %d"), {fCurrPreviewPage, count}));
    for (QPushButton* button : PreviewButtons) {
        const int tag = button->property("tag").toInt();
        if (tag == PreviewTag::NextPage)
            button->setEnabled(fCurrPreviewPage < count);
        else if (tag == PreviewTag::PreviousPage)
            button->setEnabled(fCurrPreviewPage > 1);
        else if (tag == PreviewTag::GotoPage)
            button->setEnabled(count > 1);
        else if (tag == PreviewTag::Bookmarks)
            button->setEnabled(fPages && fPages->UseOutlines() && !fPages->Outline().isEmpty());
    }
}

// One button per main menu item in the panel's column, shown as asked.
void TGDIPagesPreview::AddPreviewButtons(QWidget* panel, const std::set<TGdiPagePreviewButton>& visibleButtons)
{
    const int buttonWidth = panel->width() - 8;
    int y = 48;
    for (int k = 0; k < kMainItemCount; ++k) {
        QAction* item = fMainItems[k];
        const int tag = TagOf(item);
        // The enum values start at rNextPage = 1, so item k maps to button value k + 1.
        const bool visible = visibleButtons.count(TGdiPagePreviewButton(k + 1)) > 0;
        auto* button = new QPushButton(item->text(), panel);
        button->setObjectName(item->objectName());
        button->setProperty("tag", tag);
        button->setEnabled(tag == PreviewTag::Close || item->isEnabled()); // the hidden item reads disabled
        button->setVisible(visible);
        // A submenu button opens the very same QMenu, so the menu's own fill on aboutToShow runs
        // here too.
        if (item->menu())
            button->setMenu(item->menu());
        else
            connect(button, &QPushButton::clicked, this, [this, tag] { PopupMenuItemClick(tag); });
        // Each menu item takes the visibility of its button while the window is open; Restore
        // shows the items again afterwards.
        if (tag != PreviewTag::Close)
            item->setVisible(visible);
        // Default buttons are 32 px tall, with the next one 48 px lower. Paging buttons and Close
        // are 48/52, and Print is 60/64. Copy Page as Text steps only 36, so it sits close to the
        // next button. Hidden buttons do not advance y.
        int height = 32, advance = 48;
        if (tag == PreviewTag::NextPage || tag == PreviewTag::PreviousPage || tag == PreviewTag::Close) {
            height = 48;
            advance = 52;
        } else if (tag == PreviewTag::Print) {
            height = 60;
            advance = 64;
            button->setDefault(true);
        } else if (tag == PreviewTag::PageAsText) {
            advance = 36;
        }
        button->setGeometry(4, y, buttonWidth, height);
        if (visible)
            y += advance;
        PreviewButtons.push_back(button);
    }
}

// Moves the view itself into a modal dialog on the stack, runs it, and puts the view back where it
// was when exec returns.
void TGDIPagesPreview::ShowPreviewForm(const std::set<TGdiPagePreviewButton>& visibleButtons)
{
    constexpr int kPanelWidth = 128;
    QDialog form(window() != this ? window() : nullptr);
    form.setObjectName(QStringLiteral("PreviewForm"));
    form.setWindowTitle(fPages ? fPages->Caption() : QString());
    form.setFont(QFont(QStringLiteral("Tahoma")));
    const QRect screen = form.screen()->availableGeometry();
    // Falls back to A4 proportions in millimetres when the page has no size.
    const QSize sheet = CurrentSheetPx().isEmpty() ? QSize(210, 297) : CurrentSheetPx();
    const int height = form.screen()->geometry().height() - 64;
    // The window is as tall as the screen less 64 px, and as wide as that height scaled by the
    // sheet's aspect, plus 192 for the panel. A 1080 px screen with A4 gives height 1016 and width
    // 1016*210/297 + 192 = 910. qint64 keeps the product from overflowing.
    const int width = int(qint64(height) * sheet.width() / sheet.height()) + 192;
    form.resize(width, height);
    form.move(screen.center() - QPoint(width / 2, height / 2));

    auto* layout = new QHBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("PreviewPanel"));
    panel->setFixedWidth(kPanelWidth);
    layout->addWidget(panel);
    PreviewPageCountLabel = new QLabel(panel);
    PreviewPageCountLabel->setObjectName(QStringLiteral("PreviewPageCountLabel"));
    PreviewPageCountLabel->setAlignment(Qt::AlignCenter);
    PreviewPageCountLabel->setGeometry(4, 24, kPanelWidth - 8, 20);

    // Brings the main items up to date before the buttons copy their enabled state.
    RefreshPopupMenu();
    AddPreviewButtons(panel, visibleButtons);

    const QPointer<QWidget> oldParent = parentWidget();
    const bool wasVisible = isVisible();
    const QRect oldGeometry = geometry();
    // A stand-in keeps the view's place in its parent's layout meanwhile.
    QPointer<QWidget> standIn;
    if (oldParent && oldParent->layout()) {
        auto* stand = new QWidget(oldParent);
        stand->setObjectName(QStringLiteral("PreviewPlace"));
        stand->setSizePolicy(sizePolicy());
        stand->setMinimumSize(minimumSize());
        stand->setMaximumSize(maximumSize());
        if (QLayoutItem* mine = oldParent->layout()->replaceWidget(this, stand)) {
            delete mine;
            standIn = stand;
            stand->setVisible(wasVisible);
        } else {
            delete stand;
        }
    }
    // Adding the view to the form's layout reparents it into the form.
    layout->addWidget(this, 1);
    fPreviewForm = &form;
    // Restore is declared after the form, so it is destroyed before the form. The view is moved
    // out before the form deletes its children, which would otherwise include the view.
    struct Restore {
        TGDIPagesPreview* Self;
        QPointer<QWidget> Parent;
        QPointer<QWidget> StandIn;
        QRect Geometry;
        bool Visible;
        ~Restore()
        {
            // If the old parent is gone, the view is left without a parent.
            Self->setParent(Parent);
            if (Parent && StandIn && Parent->layout()) {
                delete Parent->layout()->replaceWidget(StandIn, Self);
                delete StandIn;
            } else {
                delete StandIn;
                Self->setGeometry(Geometry);
            }
            Self->setVisible(Visible);
            // Shows the menu items again that the window's buttons had hidden; Close stays hidden.
            for (QAction* item : Self->fMainItems)
                if (TagOf(item) != PreviewTag::Close)
                    item->setVisible(true);
            // The buttons and label die with the form, so these pointers must not outlive it.
            Self->PreviewButtons.clear();
            Self->PreviewPageCountLabel = nullptr;
            Self->fPreviewForm = nullptr;
        }
    } restore{this, oldParent, standIn, oldGeometry, wasVisible};
    UpdatePreviewControls();
    // The window is maximized when the computed width is wider than the available screen.
    if (width > screen.width())
        form.setWindowState(Qt::WindowMaximized);
    form.show();
    // Page fit is set after show, when the view has its real size in the window.
    SetZoom(-2);
    setFocus();
    form.exec();
}

} // namespace qpdf

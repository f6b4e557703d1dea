/*
 * Builds a dialog that lists the main window's recent-file entries as checkable items. Entries
 * whose file no longer exists are drawn grey, and hovering over one shows a tooltip. One button
 * ticks or unticks every item at once. OK asks for confirmation, clears each ticked entry in the
 * recent-files list and redisplays that menu. Before the stored position is applied, the window is
 * widened to fit the longest name and centred; after it is restored, the window is kept on screen.
 */
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"

#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/MainWindowServices.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/WindowFrame.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

TVerwijderenBestandenLijst* VerwijderenBestandenLijst = nullptr;

namespace {

// True only for a non-blank name with no file at that path, so a blank entry never turns grey and
// never gets the tooltip.
bool FileMissing(const QString& name)
{
    return !name.trimmed().isEmpty() && !QFileInfo::exists(name);
}

// Button-face background; grey text for a file that is gone.
class TRecentFileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs each time an item is painted, so a file deleted while the dialog is open turns grey at
    // the next repaint. Colouring HighlightedText too keeps a selected missing entry grey. With no
    // elision and no wrapping, the full path stays on one line, which the horizontal scroll bar
    // depends on.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = option->palette.brush(QPalette::Button);
        const QColor text = FileMissing(index.data().toString()) ? QColor(128, 128, 128) : QColor(Qt::black);
        option->palette.setColor(QPalette::Text, text);
        option->palette.setColor(QPalette::HighlightedText, text);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option->textElideMode = Qt::ElideNone;
        option->features &= ~QStyleOptionViewItem::WrapText;
    }
};

} // namespace

TVerwijderenBestandenLijst::TVerwijderenBestandenLijst(QWidget* parent)
    : TCalidrexForm(QStringLiteral("VerwijderenBestandenLijst"), parent)
{
    setWindowFlag(Qt::Window);
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setItemDelegate(new TRecentFileDelegate(CheckListBox1));
    // Each item as wide as its name, so that a long name can be scrolled to.
    CheckListBox1->setUniformItemSizes(false);
    CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tracking delivers mouse moves with no button pressed; the filter on the viewport, where the
    // items are drawn, passes them to CheckListBox1MouseMove.
    CheckListBox1->setMouseTracking(true);
    CheckListBox1->viewport()->installEventFilter(this);
    // The list's base takes the button colour, so the empty area below the last item matches the
    // delegate's item background.
    QPalette face = CheckListBox1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    CheckListBox1->setPalette(face);

    BitBtn4 = NewButton(this, "BitBtn4");
    CancelButton = NewButton(this, "CancelButton");
    OKButton = NewButton(this, "OKButton");
    connect(BitBtn4, &QPushButton::clicked, this, &TVerwijderenBestandenLijst::BitBtn4Click);
    connect(OKButton, &QPushButton::clicked, this, &TVerwijderenBestandenLijst::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    SetDialogButtons(OKButton, CancelButton);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn4);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OKButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(StaticText1);
    column->addWidget(CheckListBox1, 1);
    column->addLayout(buttons);
    resize(600, 330);

    ScaleFormToScreen(this);
    RetranslateTexts();
    if (IRecentFilesMenu* recent = MainWindowServices().RecentFiles) {
        for (const QString& entry : recent->RecentFileList()) {
            // OKButtonClick removes an entry by clearing its text, so empty strings are removed
            // slots and are not listed.
            if (entry.isEmpty())
                continue;
            auto* item = new QListWidgetItem(entry, CheckListBox1);
            // Without the editable flag a name can only be ticked, not changed.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // With no recent-files service, or no non-empty entry, Aantal stays 0 and OKButtonClick does
    // nothing.
    Aantal = CheckListBox1->count();
    // Matches the all-unchecked items; BitBtn4Click flips the flag first, so the first click ticks
    // everything.
    CheckAll = false;
    FitLongestName();
    CentreOnScreen(this); // until a stored position says otherwise
    if (PJRegWdwState1) {
        // The stored place is that of a window that may have been narrower.
        PJRegWdwState1->OnAfterWindowRestored = [this](QObject*) {
            KeepFormOnScreen(this);
            const QScreen* shown = screen();
            if (!shown)
                return;
            const QRect area = shown->availableGeometry();
            const QRect frame = WindowFrameRect(this);
            const QPoint inside(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                                std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
            if (inside != frame.topLeft())
                MoveWindowFrame(this, inside);
        };
    }
}

void TVerwijderenBestandenLijst::RetranslateTexts()
{
    setWindowTitle(LoadUIText(1010));
    StaticText1->setText(LoadUIText(1010));
    SetButtonTexts(CancelButton, LoadUIText(290));
    SetButtonTexts(BitBtn4, LoadUIText(1011));
    SetButtonTexts(OKButton, LoadUIText(1179));
}

TVerwijderenBestandenLijst::~TVerwijderenBestandenLijst()
{
    // Clears the global pointer only while it still points here, so another instance stays
    // registered.
    if (VerwijderenBestandenLijst == this)
        VerwijderenBestandenLijst = nullptr;
}

void TVerwijderenBestandenLijst::FitLongestName()
{
    // The widest item's size hint, measured through the delegate with its no-wrap option.
    const int widest = CheckListBox1->sizeHintForColumn(0);
    // The list's frame, a scroll bar and the window's margins around the items.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int around = 2 * CheckListBox1->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                       + margins.left() + margins.right() + 8;
    const QScreen* shown = screen();
    // Example: a 1920-wide screen gives room 1728, so a 2000-pixel name is capped there and
    // scrolls. Without a screen, room is the current width and the window does not grow.
    const int room = shown ? shown->availableGeometry().width() * 9 / 10 : width();
    const int wanted = std::min(widest + around, room);
    // Only ever grows, so a short list keeps the 600-pixel starting width.
    if (wanted > width())
        resize(wanted, height());
}

bool TVerwijderenBestandenLijst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CheckListBox1->viewport() && event->type() == QEvent::MouseMove)
        CheckListBox1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    // Mouse moves are observed, not consumed, and still reach the list.
    return TCalidrexForm::eventFilter(watched, event);
}

void TVerwijderenBestandenLijst::CheckListBox1MouseMove(const QPoint& pos)
{
    const QListWidgetItem* item = CheckListBox1->itemAt(pos);
    // A single tooltip on the whole list, replaced on every move; an empty string removes it over
    // present files and empty space.
    CheckListBox1->setToolTip(item && FileMissing(item->text()) ? LoadUIText(1188) : QString());
}

void TVerwijderenBestandenLijst::BitBtn4Click()
{
    // Works from the flag, not from the items, so after ticking some items by hand a click still
    // sets every item to the new state.
    CheckAll = !CheckAll;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(CheckAll ? Qt::Checked : Qt::Unchecked);
}

void TVerwijderenBestandenLijst::OKButtonClick()
{
    if (Aantal <= 0)
        return;
    try {
        QStringList ticked;
        for (int i = 0; i < CheckListBox1->count(); ++i)
            if (CheckListBox1->item(i)->checkState() == Qt::Checked)
                ticked += CheckListBox1->item(i)->text();
        if (ticked.isEmpty()) {
            LocalizedMessageDlg(LoadUIText(1016), mtInformation, mbOK);
            return;
        }
        // No is the default button, so a plain Enter removes nothing.
        if (PlainMessageDlg(LoadUIText(1015), mtWarning, mbYes | mbNo, mbNo) != mrYes)
            return;
        if (IRecentFilesMenu* recent = MainWindowServices().RecentFiles) {
            // Each entry that equals any ticked text is cleared, duplicates included, before
            // MRUGDisplay redraws the menu.
            for (QString& entry : recent->RecentFileList())
                if (ticked.contains(entry))
                    entry.clear();
            recent->MRUGDisplay();
        }
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        // Only reached on success; the early returns leave the dialog open for another choice.
        close();
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
    }
}

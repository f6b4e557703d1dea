/*
 * Builds and shows the program's modal message boxes on Qt widgets. Show picks a visible parent,
 * builds either the localized box (NewBox, AddButtons, then the look from MessageDlgLook applied
 * as palette, font, translucency and button texts) or Qt's plain one, sets the default button by
 * object name, runs the modal loop and maps the clicked button through MessageDlgResult. Both
 * builders return nullptr when the application has no widgets, and Show then answers mrNone. The
 * object names AddButtons gives the buttons are what SetDefaultButton and tests find them by.
 */
#include "app/gui/GuiMessageDlg.h"

#include "app/CaughtException.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

// Colours are given as $BBGGRR values.
QColor FromBgr(unsigned bgr)
{
    // The low byte is red, the next green and the third blue; anything above the third byte is
    // dropped, so 0x123456 yields (0x56, 0x34, 0x12).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

bool HaveWidgets()
{
    // A plain QCoreApplication has no widgets, so no box can be built; the builders then return
    // nullptr.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// mtCustom, and any value the switch does not name, shows no icon.
QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Adds the buttons of the set in their order; returns them in that order.
std::vector<QPushButton*> AddButtons(QMessageBox& box, TMsgDlgButtons buttons)
{
    struct Kind {
        TMsgDlgBtn flag;
        QMessageBox::StandardButton standard;
        const char* name;
    };
    // The table fixes the order Yes, No, OK, Cancel, whatever order the flags come in;
    // MessageDlgLook's ButtonTexts are indexed in this same order.
    static const Kind kinds[] = {{mbYes, QMessageBox::Yes, "Yes"},
                                 {mbNo, QMessageBox::No, "No"},
                                 {mbOK, QMessageBox::Ok, "OK"},
                                 {mbCancel, QMessageBox::Cancel, "Cancel"}};
    std::vector<QPushButton*> added;
    for (const Kind& k : kinds) {
        if (!(buttons & k.flag))
            continue;
        QPushButton* b = box.addButton(k.standard);
        // SetDefaultButton and tests find the buttons by these names, in the plain box too.
        b->setObjectName(QString::fromLatin1(k.name));
        added.push_back(b);
    }
    return added;
}

std::unique_ptr<QMessageBox> NewBox(const QString& msg, TMsgDlgType type, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(IconFor(type));
    box->setTextFormat(Qt::PlainText);
    box->setText(msg);
    return box;
}

} // namespace

TMessageDlgLook MessageDlgLook(TMsgDlgType type, TMsgDlgButtons buttons)
{
    // yesNo needs both flags; a set with mbYes alone is neither yes/no nor OK/Cancel, so most
    // types fall back to the single text 1132.
    const bool yesNo = (buttons & mbYes) && (buttons & mbNo);
    const bool ok = buttons & mbOK;
    const bool okCancel = ok && (buttons & mbCancel);
    const QStringList yesNoTexts{LoadUIText(1134), LoadUIText(1135)};
    const QStringList okText{LoadUIText(1132)};

    TMessageDlgLook look;
    const QPalette palette = QApplication::palette();
    switch (type) {
    case mtWarning:
        look.Caption = LoadUIText(1133);
        // A warning with OK and Cancel, but not Yes and No, gets the texts 1132 and 290.
        look.ButtonTexts = yesNo ? yesNoTexts : okCancel ? QStringList{LoadUIText(1132), LoadUIText(290)} : okText;
        look.TextColor = FromBgr(0x857F54);
        look.Bold = true;
        look.Background = FromBgr(0xF6F7E1);
        break;
    case mtError:
        look.Caption = LoadUIText(724);
        look.ButtonTexts = ok ? okText : yesNo ? yesNoTexts : okText;
        look.TextColor = FromBgr(0x0000FF);
        look.Bold = true;
        look.Background = FromBgr(0xDEEAFA);
        break;
    case mtInformation:
        if (yesNo) {
            look.Caption = LoadUIText(1131);
            look.ButtonTexts = yesNoTexts;
        } else {
            // With neither Yes/No nor OK in the set, the caption stays empty.
            look.Caption = ok ? LoadUIText(1136) : QString();
            look.ButtonTexts = okText;
        }
        look.TextColor = FromBgr(0x000080);
        look.Background = palette.color(QPalette::ToolTipBase);
        break;
    case mtConfirmation:
        look.Caption = LoadUIText(1131);
        look.ButtonTexts = yesNo ? yesNoTexts : okText;
        look.TextColor = Qt::black;
        look.Background = palette.color(QPalette::Button);
        break;
    case mtCustom:
        look.TextColor = Qt::black;
        look.Background = palette.color(QPalette::Button);
        break;
    }
    return look;
}

std::unique_ptr<QMessageBox> CreateLocalizedMessageDlg(const QString& msg, TMsgDlgType type,
                                                       TMsgDlgButtons buttons, QWidget* parent)
{
    if (!HaveWidgets())
        return nullptr;
    auto box = NewBox(msg, type, parent);
    const std::vector<QPushButton*> added = AddButtons(*box, buttons);
    const TMessageDlgLook look = MessageDlgLook(type, buttons);

    // The look's background and text colours replace the window roles of the box's palette;
    // auto-fill makes that background actually paint.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, look.Background);
    pal.setColor(QPalette::WindowText, look.TextColor);
    box->setPalette(pal);
    box->setAutoFillBackground(true);

    QFont font(QStringLiteral("Times New Roman"));
    // Point size 11 scaled by the screen factor and rounded, at least 1: a factor of 1.25 gives
    // 13.75, so 14 points.
    font.setPointSize(qMax(1, int(std::nearbyint(11 * GetScreenScaleFactor()))));
    font.setBold(look.Bold);
    box->setFont(font);
    // 225 of 255 gives an opacity of about 0.88.
    box->setWindowOpacity(MessageDlgAlpha / 255.0);
    box->setWindowTitle(look.Caption);

    // Texts go to the buttons by position; buttons beyond the list keep Qt's own texts, and texts
    // beyond the buttons are unused.
    for (size_t i = 0; i < added.size() && i < size_t(look.ButtonTexts.size()); ++i)
        added[i]->setText(look.ButtonTexts[qsizetype(i)]);
    return box;
}

std::unique_ptr<QMessageBox> CreatePlainMessageDlg(const QString& msg, TMsgDlgType type,
                                                   TMsgDlgButtons buttons, QWidget* parent)
{
    if (!HaveWidgets())
        return nullptr;
    auto box = NewBox(msg, type, parent);
    // The returned buttons are not needed here, but AddButtons still names them, so
    // SetDefaultButton works on the plain box too.
    AddButtons(*box, buttons);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    return box;
}

void SetDefaultButton(QMessageBox& box, unsigned defaultButton)
{
    // Only a single button flag matches; 0 or a combined set yields no name and leaves the box's
    // own default.
    const char* name = defaultButton == mbYes ? "Yes" : defaultButton == mbNo ? "No"
                       : defaultButton == mbOK ? "OK" : defaultButton == mbCancel ? "Cancel" : nullptr;
    if (!name)
        return;
    for (QAbstractButton* b : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(b); push && push->objectName() == QLatin1String(name))
            box.setDefaultButton(push);
}

int MessageDlgResult(const QMessageBox& box)
{
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return mrCancel;
    // Any standard button other than Yes, No and Ok also maps to mrCancel.
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Ok:
        return mrOk;
    default:
        return mrCancel;
    }
}

int TGuiMessagePresenter::ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                      bool localized)
{
    // 0 as default button leaves the box's own choice.
    return Show(msg, type, buttons, localized, 0);
}

int TGuiMessagePresenter::ShowQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                       bool localized, TMsgDlgBtn defaultButton)
{
    return Show(msg, type, buttons, localized, defaultButton);
}

int TGuiMessagePresenter::Show(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                               unsigned defaultButton)
{
    try {
        // The active window becomes the parent only while it is visible; a hidden one, none, or no
        // widgets at all leaves the box without a parent.
        QWidget* parent = HaveWidgets() ? QApplication::activeWindow() : nullptr;
        if (parent && !parent->isVisible()) // e.g. the progress window that just closed
            parent = nullptr;
        std::unique_ptr<QMessageBox> box = localized ? CreateLocalizedMessageDlg(msg, type, buttons, parent)
                                                     : CreatePlainMessageDlg(msg, type, buttons, parent);
        if (!box)
            return mrNone;
        SetDefaultButton(*box, defaultButton);
        if (OnShown) {
            QMessageBox* shown = box.get();
            // Queued with zero delay, the hook runs from inside exec's event loop once the box is
            // up; with the box as context the call is dropped if the box is destroyed first, and
            // OnShown is checked again because it may have been cleared in the meantime.
            QTimer::singleShot(0, shown, [this, shown] {
                if (OnShown)
                    OnShown(*shown);
            });
        }
        // The parent window may go away while the box is open; it then takes the box along.
        const QPointer<QMessageBox> alive(box.get());
        box->exec();
        // When the parent deleted the box during exec, the unique_ptr must let go of it without
        // deleting it a second time; the answer is then mrNone.
        if (!alive) {
            (void)box.release();
            return mrNone;
        }
        return MessageDlgResult(*box);
    } catch (...) {
        // Any exception while building or showing is logged and answered with mrNone, so none
        // leaves the presenter.
        LogCaughtException("TGuiMessagePresenter::ShowMessage");
        return mrNone;
    }
}

TGuiMessagePresenter& InstallGuiMessagePresenter()
{
    // The static presenter lives until program end; the returned reference lets callers set
    // OnShown.
    static TGuiMessagePresenter presenter;
    SetMessagePresenter(&presenter);
    return presenter;
}

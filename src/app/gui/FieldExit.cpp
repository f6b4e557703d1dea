#include "app/gui/FieldExit.h"

#include "app/MessageDlg.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void RunFieldExit(QWidget* field, const std::function<void()>& exit)
{
    if (!exit)
        return;
    const QPointer<QWidget> guard(field);
    const unsigned long before = MessagesShown();
    exit();
    if (!guard || MessagesShown() == before || !field->isVisible() || !field->isEnabled())
        return;
    field->setFocus(Qt::OtherFocusReason);
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        return;
    edit->selectAll();
    // An exit run from an event filter comes before the field's own handling
    // of the focus loss, which takes the selection away: select once more
    // when that is done, unless the keyboard has moved on.
    QTimer::singleShot(0, edit, [edit] {
        if (edit->window()->focusWidget() == edit)
            edit->selectAll();
    });
}

/*
 * Keeps at most one pending message callback per field in a static map and runs it from the event
 * loop after the current key is handled; a newer callback for the same field replaces one that has
 * not run, without posting a second timer. RunFieldExit runs that pending callback at once, then
 * the exit handler. If either showed a message, it gives the keyboard back to the field with its
 * text selected. CommitOpenEditor hands an open cell editor's text to the model through the view's
 * commitData slot.
 */
#include "app/gui/FieldExit.h"

#include "app/MessageDlg.h"

#include <QAbstractItemView>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {

QHash<QWidget*, std::function<void()>>& PendingTells()
{
    static QHash<QWidget*, std::function<void()>> pending;
    return pending;
}

void RunPendingTell(QWidget* field)
{
    const auto it = PendingTells().find(field);
    if (it == PendingTells().end())
        return;
    // The callback is moved out and erased before it runs, so a callback that calls RunAfterTyping
    // for the same field schedules a fresh run.
    const std::function<void()> tell = std::move(*it);
    PendingTells().erase(it);
    if (tell)
        tell();
}

} // namespace

void RunAfterTyping(QWidget* field, std::function<void()> tell)
{
    if (!field)
        return;
    const bool scheduled = PendingTells().contains(field);
    PendingTells().insert(field, std::move(tell));
    // A field already in the map has a timer posted, so replacing its callback is enough.
    if (scheduled)
        return;
    // The property makes sure the destroyed connection is made only once per field, which drops
    // the field's entry when the field goes away.
    if (!field->property("calidrexTellWatched").toBool()) {
        field->setProperty("calidrexTellWatched", true);
        QObject::connect(field, &QObject::destroyed, [field] { PendingTells().remove(field); });
    }
    QTimer::singleShot(0, field, [field] { RunPendingTell(field); });
}

void RunFieldExit(QWidget* field, const std::function<void()>& exit)
{
    // The callback or the exit handler may delete the field; the QPointer turns null then.
    const QPointer<QWidget> guard(field);
    const unsigned long before = MessagesShown();
    RunPendingTell(field);
    if (!guard)
        return;
    if (exit)
        exit();
    // A message counts only when MessagesShown changed during the callback or the exit handler.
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

void CommitOpenEditor(QAbstractItemView* view)
{
    if (!view)
        return;
    if (QWidget* editor = view->indexWidget(view->currentIndex()))
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
}

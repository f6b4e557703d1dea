#pragma once
// The exit of an input field: the handler that stores (or refuses) what was
// typed when the field loses the keyboard.

#include <functional>

class QAbstractItemView;
class QWidget;

// Runs `exit` for `field`. When the handler shows a message (the value was
// refused), the keyboard returns to the field with its text selected, so that
// the corrected value is typed where the refused one was and never lands in
// the field the keyboard was moving to.
void RunFieldExit(QWidget* field, const std::function<void()>& exit);

// Runs `tell` (a message about what was typed into `field`, with the field's
// correction) once the key that changed the field has been handled, not from
// inside the field's own change: a message box opened there leaves the field
// showing a half-typed text. A later call for the same field before it ran
// takes its place; leaving the field runs it at once.
void RunAfterTyping(QWidget* field, std::function<void()> tell);

// Hands the text of a cell editor that is open in `view` to its model, as
// leaving the cell would (the editor stays open).
void CommitOpenEditor(QAbstractItemView* view);

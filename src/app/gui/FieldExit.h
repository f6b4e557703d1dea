#pragma once
// The exit of an input field: the handler that stores (or refuses) what was
// typed when the field loses the keyboard.

#include <functional>

class QWidget;

// Runs `exit` for `field`. When the handler shows a message (the value was
// refused), the keyboard returns to the field with its text selected, so that
// the corrected value is typed where the refused one was and never lands in
// the field the keyboard was moving to.
void RunFieldExit(QWidget* field, const std::function<void()>& exit);

#pragma once
// Answers Qt's own file dialog as its user does: the name typed into the
// file-name field, key by key, and then the dialog's accept button. (The
// dialog's selectFile() leaves that field alone once the field has the
// keyboard focus, which the dialog gives it as it starts: a name chosen that
// way would count only when the test came before the dialog's own start.)

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

// The dialog's file-name field; null in a dialog without one.
inline QLineEdit* FileNameField(QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Clicks into the field and types `name` over its text. False when the dialog
// has no field, the field does not get the focus, or does not show the name.
inline bool TypeFileName(QFileDialog& dialog, const QString& name)
{
    QLineEdit* field = FileNameField(dialog);
    if (!field)
        return false;
    // With the focus in the field, the dialog no longer changes its text.
    dialog.activateWindow();
    field->setFocus(Qt::MouseFocusReason);
    QElapsedTimer waited;
    waited.start();
    while (!field->hasFocus() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!field->hasFocus())
        return false;
    field->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    for (QChar c : name) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    return field->text() == name;
}

// Presses the accept button (Save or Open) once the current event is done, so
// that a question it asks (replace the file?) runs in a loop of its own.
inline bool PressAcceptButton(QFileDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* button = box ? box->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                           : QDialogButtonBox::Open)
                              : nullptr;
    if (!button || !button->isEnabled())
        return false;
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    return true;
}

#pragma once
// The job and preference dialogs under test: a main window with the dialog
// commands registered, and ways to type into and leave fields as a user does.

#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/MainCommands.h"
#include "app/ResourceLocalizer.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>

class DialogTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterDialogCommands();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        for (const char* name : {"Beschrijvingprobleem1Click", "Stuurgrootheden1Click", "Begrenzingen1Click",
                                 "EenofDriedimensionaal1Click", "AanpassenFormaatSchermenDialog", "Wissenlijst1Click",
                                 "Uitvoerwetenschappelijkformaat1Click", "Achtergrondwerkblad1Click"})
            RegisterMainCommand(QString::fromLatin1(name), nullptr);
    }

    // The main window, shown and active.
    void StartShown()
    {
        Start();
        ShowAndActivate();
    }

    // Runs a main-window command and lets the windows settle.
    void Run(const char* command)
    {
        RunMainCommand(QString::fromLatin1(command));
        ProcessEvents();
    }

    // Replaces the text of a field by typing it, key by key.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &del);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }

    // The field loses the focus.
    static void Leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }

    // Closes a workspace child by its frame (the close box).
    static bool CloseByFrame(QWidget* form)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        return frame ? frame->close() : form->close();
    }
};

inline QString T(int n)
{
    return LoadUIText(n);
}

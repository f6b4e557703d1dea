#pragma once
// The job and preference dialogs under test: a main window with the dialog
// commands registered, ways to type into and leave fields as a user does, and a
// file chooser that answers as scripted.

#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/MainCommands.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/SpinEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTableWidget>

#include <deque>
#include <vector>

// The window's MDI frame, or the window itself when it has none.
inline QWidget* Framed(QWidget* w)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return frame ? static_cast<QWidget*>(frame) : w;
}

// Answers file requests with the queued names (cancels when none is left).
class QueuedChooser : public IFileChooser {
public:
    QueuedChooser() { previous_ = SetFileChooser(this); }
    ~QueuedChooser() override { SetFileChooser(previous_); }
    TFileChoice ChooseFile(const TFileChooserRequest& request) override
    {
        requests.push_back(request);
        TFileChoice choice;
        if (!names.empty()) {
            choice.Accepted = true;
            choice.FileName = names.front();
            names.pop_front();
        }
        return choice;
    }
    std::deque<QString> names;
    std::vector<TFileChooserRequest> requests;

private:
    IFileChooser* previous_;
};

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

    // Types a text into a field and leaves it, as a user does.
    void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        Type(edit, text);
        Leave(edit);
        ProcessEvents();
    }
    void TypeAndLeave(TSpinEdit* spin, const QString& text) { TypeAndLeave(spin->Edit(), text); }

    // A cell typed by the user.
    static void EditCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        grid->item(row, column)->setText(text);
    }

    // The message texts shown so far.
    QStringList Messages() const
    {
        QStringList texts;
        for (const RecordedMessage& m : messages->messages)
            texts << m.text;
        return texts;
    }

    // Closes a workspace child by its frame (the close box).
    static bool CloseByFrame(QWidget* form)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        return frame ? frame->close() : form->close();
    }
};


/*
 * A gtest fixture that drives the boundary-condition editor from the main window's command, as a
 * user would. SetUp registers that command and starts a two-dimensional fresh job with the main
 * window shown and fixed-point number formatting; Open then runs the command, and the static
 * helpers find the open editor's widgets by object name to click them, type into them and leave
 * them. Every helper needs an editor that is open, since Find returns null and records a failed
 * expectation otherwise. TearDown closes an editor still open by answering Yes to its question,
 * then unregisters the command and clears the graph hooks and Form2.
 */
#pragma once
// The boundary-condition editor under test: opened from the main window's
// command, driven through its widgets by object name.

#include "DialogTestSupport.h"

#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/gui/GraphWindowHooks.h"
#include "editors/CalidrexRandvoorwaarden.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

#include "app/gui/SpinEdit.h"

#include <ostream>

// Lets gtest print a QString in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class BoundaryEditorTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterBoundaryConditionCommand();
        Mode3D = false;
        InitializeJobData();
        StartShown();
        // Fixed-point numbers, so that a field shows what a person reads.
        NumberFormatCode = 1;
    }
    void TearDown() override
    {
        // An editor that is still open asks before closing, so Yes is answered first and the close
        // then goes through.
        if (Randvoorwaarden) {
            messages->Answer(mrYes);
            CloseByFrame(Randvoorwaarden);
            ProcessEvents();
        }
        // Resetting the command, the graph hooks and Form2 keeps the fakes and pointers of one
        // test from reaching the next.
        RegisterMainCommand(QStringLiteral("RandvoorwaardenLinkerzijdeClick"), nullptr);
        GraphWindowHooks() = TGraphWindowHooks{};
        Form2 = nullptr;
        DialogTest::TearDown();
    }

public:
    TRandvoorwaarden& Open()
    {
        Run("RandvoorwaardenLinkerzijdeClick");
        EXPECT_NE(Randvoorwaarden, nullptr);
        return *Randvoorwaarden;
    }

    template <class W>
    static W* Find(const char* name)
    {
        // With no editor open, or no child of that type and name, the result is null and the
        // expectation failure names the object.
        W* w = Randvoorwaarden ? Randvoorwaarden->findChild<W*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Types into a field and leaves it.
    static void Enter(const char* field, const QString& text)
    {
        QLineEdit* e = Find<QLineEdit>(field);
        Type(e, text);
        Leave(e);
    }
    static void EnterCount(const char* spin, const QString& text)
    {
        TSpinEdit* s = Find<TSpinEdit>(spin);
        Type(s->Edit(), text);
        Leave(s->Edit());
    }
    static void Choose(const char* button) { Find<QAbstractButton>(button)->click(); }
    static void ChooseType(int item) { Find<TRadioGroup>("RadioGroup2")->Item(item)->click(); }
    static void ShowSideTab(int side) { Find<QTabBar>("TabSet1")->setCurrentIndex(side); }
    static QString Text(const char* field) { return Find<QLineEdit>(field)->text().trimmed(); }
    static bool Shown(const char* name) { return Find<QWidget>(name)->isVisibleTo(Randvoorwaarden); }

    // The text of the only message shown since the last Clear.
    QString OnlyMessage() const
    {
        EXPECT_EQ(messages->Count(), 1);
        // With no message at all, the count expectation fails and an empty string is returned;
        // with several, the text of the last one is returned.
        return messages->messages.empty() ? QString() : messages->messages.back().text;
    }
};

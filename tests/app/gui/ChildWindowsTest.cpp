// The convention for the program's windows.
#include "MainWindowSupport.h"

#include "app/gui/ChildWindows.h"
#include "app/FormInstances.h"

#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>

namespace {

QWidget* TestForm = nullptr;

} // namespace

TEST_F(MainWindowTest, NewWindowReplacesTheOldAndClearsItsVariableWhenGone)
{
    Start();
    QWidget* first = ReplaceInstance(TestForm, [] { return new QWidget; });
    EXPECT_EQ(TestForm, first);
    ASSERT_EQ(form->Workspace->subWindowList().size(), 1);
    QPointer<QWidget> firstAlive(first);

    QWidget* second = ReplaceInstance(TestForm, [] { return new QWidget; });
    EXPECT_EQ(TestForm, second);
    ProcessEvents();
    // The old one is gone, and its late destruction left the new one in place.
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_EQ(TestForm, second);
    EXPECT_EQ(form->Workspace->subWindowList().size(), 1);
    EXPECT_EQ(form->Workspace->subWindowList().front()->widget(), second);

    // A window that closes itself takes its frame along and clears the variable.
    second->close();
    ProcessEvents();
    EXPECT_EQ(TestForm, nullptr);
    EXPECT_TRUE(form->Workspace->subWindowList().isEmpty());

    // Closing by the frame does the same.
    ReplaceInstance(TestForm, [] { return new QWidget; });
    CloseInstance(TestForm);
    ProcessEvents();
    EXPECT_EQ(TestForm, nullptr);
    EXPECT_TRUE(form->Workspace->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, DialogsBelongToTheMainWindow)
{
    Start();
    QWidget* dialog = ReplaceInstance(TestForm, [] { return new QWidget; }, TWindowKind::Dialog);
    EXPECT_EQ(dialog->parentWidget(), form.get());
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(form->Workspace->subWindowList().isEmpty());
    CloseInstance(TestForm);
    ProcessEvents();
    EXPECT_EQ(TestForm, nullptr);
}

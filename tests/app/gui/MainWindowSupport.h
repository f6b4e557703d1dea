#pragma once
// A main window under test: recorded messages, links and programs that never
// leave the test, a help folder of its own, and the commands other parts
// register.

#include "app/gui/CalidrexMain.h"
#include "app/ResourceLocalizer.h"
#include "MessageRecorder.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the main window with the given command line (program first).
    TMDIAppForm& Start(const QStringList& arguments = {QStringLiteral("calidrex")});
    // Shows the window and waits until it is active.
    void ShowAndActivate();
    // Registers a command that counts its calls.
    void Count(const QString& name);
    void ProcessEvents(int ms = 0);

    // Sends a left click (press and release) to the middle of a widget.
    static void Click(QWidget* w, Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<TMDIAppForm> form;
    std::vector<QUrl> opened;          // links handed to the desktop
    bool openSucceeds = true;
    std::vector<QStringList> started;  // programs started, program first
    bool startSucceeds = true;
    std::map<QString, int> calls;      // counted commands
    QString helpFolder;
};

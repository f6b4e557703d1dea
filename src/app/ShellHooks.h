#pragma once
// What core routines ask of the main window without knowing it: the busy
// cursor, a few of its labels and buttons, and the system sounds. The main
// window installs the hooks; without it they do nothing.

#include <QString>

#include <functional>

enum class TBeepKind { Default, Exclamation, Error, Information, Question };

struct TShellHooks {
    std::function<void(bool busy)> SetBusyCursor;               // hourglass on / normal cursor
    std::function<void(const QString&)> SetDimensionCaption;    // the main window's dimension label
    std::function<void(bool)> SetMeshButtonVisible;             // the main window's grid-picture button
    std::function<void(TBeepKind)> Beep;
    // "Menu > Item" as the main window's menu shows the item of that object name
    // now; empty when it has no such item.
    std::function<QString(const QString& objectName)> MenuItemPath;
};

// The installed hooks (empty members do nothing).
TShellHooks& ShellHooks();

void ShowBusyCursor();
void RestoreCursor();
void SetDimensionCaption(const QString& text);
void SetMeshButtonVisible(bool visible);
void MessageBeep(TBeepKind kind);
// Where the user finds a menu item: "Menu > Item" as the main window shows it,
// else the menu of text `menuText` and the item of text `itemText` (without
// their '&' marks).
QString MenuItemPath(const QString& objectName, int menuText, int itemText);

// Shows the hourglass for the life of the object.
class TBusyCursor {
public:
    TBusyCursor() { ShowBusyCursor(); }
    ~TBusyCursor() { RestoreCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

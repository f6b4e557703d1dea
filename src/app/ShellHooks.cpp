/*
 * Routes core calls to callbacks that the main window stores in one shared TShellHooks. Each
 * wrapper calls its hook only when that hook is set, so without a main window they do nothing.
 * MenuItemPath falls back to resource texts when it has no hook or the hook returns nothing.
 */
#include "app/ShellHooks.h"

#include "app/ResourceLocalizer.h"

TShellHooks& ShellHooks()
{
    // A function-local static is built on first use and is the same object for every caller, so
    // hooks installed once are seen everywhere.
    static TShellHooks hooks;
    return hooks;
}

void ShowBusyCursor()
{
    // Calling an empty std::function throws, which is why every wrapper tests its hook first.
    if (ShellHooks().SetBusyCursor)
        ShellHooks().SetBusyCursor(true);
}

void RestoreCursor()
{
    if (ShellHooks().SetBusyCursor)
        ShellHooks().SetBusyCursor(false);
}

void SetDimensionCaption(const QString& text)
{
    if (ShellHooks().SetDimensionCaption)
        ShellHooks().SetDimensionCaption(text);
}

void SetMeshButtonVisible(bool visible)
{
    if (ShellHooks().SetMeshButtonVisible)
        ShellHooks().SetMeshButtonVisible(visible);
}

void MessageBeep(TBeepKind kind)
{
    if (ShellHooks().Beep)
        ShellHooks().Beep(kind);
}

QString MenuItemPath(const QString& objectName, int menuText, int itemText)
{
    if (ShellHooks().MenuItemPath) {
        const QString shown = ShellHooks().MenuItemPath(objectName);
        if (!shown.isEmpty())
            return shown;
    }
    // Fallback path: for example, menu text "&File" and item text "&Open" give "File > Open".
    QString path = LoadUIText(menuText) + QStringLiteral(" > ") + LoadUIText(itemText);
    return path.remove(QLatin1Char('&'));
}

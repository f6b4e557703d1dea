#pragma once
// What other windows and commands ask of the main window, as narrow services,
// so that they need not know the main window itself: the workspace that holds
// the child windows, the recent-files list of the file menu, and the caption
// with the job's dimension. The main window installs itself as each service
// while it is the program's main window; without one the services are null
// and their callers do without.

#include <QStringList>

#include <array>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

// The number of recent-file items of the file menu.
inline constexpr int RecentFileItemCount = 10;

// The workspace that holds the child windows.
class IChildWindowHost {
public:
    virtual ~IChildWindowHost() = default;
    // The main window itself: the parent of dialogs.
    virtual QWidget* MainWidget() = 0;
    // The workspace, a multiple-document area.
    virtual QMdiArea* ChildWorkspace() = 0;
    // The workspace's background: the area a child window has to fit in.
    virtual QWidget* ChildWorkspaceBackground() = 0;
    // Adds a window as a child of the workspace.
    virtual QMdiSubWindow* AddChildWindow(QWidget* form) = 0;
};

// The list of recently used job files and its items on the file menu.
class IRecentFilesMenu {
public:
    virtual ~IRecentFilesMenu() = default;
    // Ten entries, index 0 the most recent; empty entries are free.
    virtual QStringList& RecentFileList() = 0;
    // The items show the list as it is now.
    virtual void MRUGDisplay() = 0;
    // The file menu, its recent-file items (each carries its entry's index as
    // its data) and its item that clears the list.
    virtual QMenu* RecentFilesMenu() = 0;
    virtual const std::array<QAction*, RecentFileItemCount>& RecentFileItems() = 0;
    virtual QAction* ClearListItem() = 0;
};

// The main window's caption and the job's dimension it shows.
class IMainCaption {
public:
    virtual ~IMainCaption() = default;
    virtual void SetMainCaption(const QString& caption) = 0;
    // The grid-picture button and item follow the dimension of the job, and so
    // do the names of the Input menu's layer and boundary items.
    virtual void SetMeshButtonVisible(bool visible) = 0;
    // The status bar's dimension label.
    virtual void SetDimensionLabel(const QString& text) = 0;
};

struct TMainWindowServices {
    IChildWindowHost* ChildWindows = nullptr;
    IRecentFilesMenu* RecentFiles = nullptr;
    IMainCaption* Caption = nullptr;
};

// The installed services (null members: no main window).
TMainWindowServices& MainWindowServices();

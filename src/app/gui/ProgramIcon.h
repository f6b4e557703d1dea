#pragma once
// The program icon: the picture of the About box, the window icon of every window
// of the program, and the icon files of the desktop (drawn at build time).

#include <QIcon>
#include <QImage>

// The name of the program's desktop entry (calidrex.desktop) without its extension.
inline constexpr char ProgramDesktopId[] = "calidrex";

// The square sizes of the desktop's icon theme (pixels).
inline constexpr int ProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The program icon drawn at size × size pixels.
QImage ProgramIconImage(int size);

// The icon in every size of ProgramIconSizes.
QIcon ProgramWindowIcon();

// Makes the program icon the application's window icon, which every window without
// an icon of its own shows, and names the desktop entry of the program.
void InstallProgramIcon();

#pragma once
// The desktop wallpaper as workspace background.
//
// The picture is read where the desktop keeps it; nothing is copied, and no file
// of the user is ever written, moved or deleted. Where the desktop keeps it: the
// GNOME setting org.gnome.desktop.background picture-uri (then picture-uri-dark),
// read with `gsettings` (run by argument list, with a time limit). Other desktops
// give no picture.
//
// Uses Qt Core only.

#include <QString>

#include <functional>

// Path := the desktop wallpaper's file. When there is none, or it names no file,
// the result is false, with a warning sound and a message when `Warn` is set.
// On success ScreenInfo.NewName names the picture too.
bool WindowsWallpaperPicture(QString& Path, bool Warn = true);

// Where the desktop keeps its wallpaper, as a local path (empty when unknown).
QString DesktopWallpaperPath();

// The local file a GSettings picture value names ('file:///...' or a plain
// absolute path, as printed by gsettings); empty for anything else.
QString WallpaperFileFromSetting(const QString& value);

// Makes the workspace settings fetch the wallpaper with WindowsWallpaperPicture,
// silently: a desktop without a wallpaper to find leaves the workspace plain
// (program entry).
void InstallWallpaperFetcher();

// Replaces the lookup (tests); an empty function restores DesktopWallpaperPath.
void SetWallpaperLookup(std::function<QString()> lookup);

#pragma once
// The main window's input command in three-dimensional mode opens the
// geometry window (closing an open one first).

void RegisterModel3DCommands();

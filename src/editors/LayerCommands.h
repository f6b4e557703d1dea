#pragma once
// The main-window command that opens the layer form (CommandId::Layers,
// menu item GroothedenLagen and SpeedButton4).

#include <functional>

void RegisterLayerCommands();
// What the command does in three-dimensional mode (the geometry window).
void SetLayers3DCommand(std::function<void()> command);

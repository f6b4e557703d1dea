#pragma once
// The main-window command that opens the layer form (CommandId::Layers,
// menu item GroothedenLagen and SpeedButton4).

void RegisterLayerCommands();

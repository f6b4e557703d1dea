#pragma once
// The main-window command that opens the layer form ("GroothedenLagenClick",
// menu item GroothedenLagen and SpeedButton4).

void RegisterLayerCommands();

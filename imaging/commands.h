#pragma once
// Registers the imaging commands in AppState::Commands (called once at start-up).
void RegisterImagingCommands();

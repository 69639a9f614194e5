#pragma once
// Fills AppState::Commands with every subsystem's commands, so that windows can
// open one another without depending on each other's code.
void WireSubsystems();

// Registers the commands this subsystem offers to the other windows (AppState::Commands).
void RegisterShellCommands() {}

#pragma once
// The operations of the shell that every window's menus offer: help, TechInfo, support,
// the setup dialog and Exit. Installed by the shell (InstallShellPort); until then
// every operation does nothing.
#include "shell/ports/portdefault.h"

#include <memory>

class ShellPort {
public:
    virtual ~ShellPort() = default;

    // F1 to the active window: its help.
    virtual void ShowHelp() { ReachedPortDefault(__func__); }
    virtual void ShowHelpViewer() { ReachedPortDefault(__func__); }
    virtual void ShowTechInfo() { ReachedPortDefault(__func__); }
    virtual void ShowSupport() { ReachedPortDefault(__func__); }
    // "Set&up, Preferences".
    virtual void ShowSetupForm() { ReachedPortDefault(__func__); }
    // Ends the program at once.
    virtual void EndProgram() { ReachedPortDefault(__func__); }
};

ShellPort& ShellOps();
// Installs the implementation; nullptr puts back the default (tests).
void InstallShellPort(std::unique_ptr<ShellPort> port);
// The shell's own implementation.
void InstallShellPort();
// Every port back to its default (tests).
void ResetPorts();

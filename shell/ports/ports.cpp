/*
 * Holds one implementation object for each port type and hands it out by reference, so callers
 * need no null check. Until a subsystem installs its own, the slot holds the port's base class,
 * whose methods only record their names. Installing replaces and destroys the previous object, so
 * a reference from an accessor must not be kept across an install.
 */
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/outputport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"

#include <vector>

namespace {
// Only the pointers are stored, so the names must outlive the record, as __func__ does.
std::vector<const char*>& reached() {
    static std::vector<const char*> r;
    return r;
}

// The installed implementation of one port, the default until one is installed.
template <class Port> std::unique_ptr<Port>& Slot() {
    // Each port type gets its own static, built on first use.
    static std::unique_ptr<Port> p = std::make_unique<Port>();
    return p;
}
template <class Port> void Install(std::unique_ptr<Port> port) {
    Slot<Port>() = port ? std::move(port) : std::make_unique<Port>();
}
} // namespace

void ReachedPortDefault(const char* operation) {
    reached().push_back(operation);
}

QStringList PortDefaultsReached() {
    QStringList names;
    for (const char* n : reached())
        names.append(QString::fromLatin1(n));
    return names;
}

void ClearPortDefaultsReached() {
    reached().clear();
}

ImagingPort& Imaging() {
    return *Slot<ImagingPort>();
}
IndexingPort& Indexing() {
    return *Slot<IndexingPort>();
}
QueryPort& Query() {
    return *Slot<QueryPort>();
}
OutputPort& Output() {
    return *Slot<OutputPort>();
}
ShellPort& ShellOps() {
    return *Slot<ShellPort>();
}

void InstallImagingPort(std::unique_ptr<ImagingPort> port) {
    Install(std::move(port));
}
void InstallIndexingPort(std::unique_ptr<IndexingPort> port) {
    Install(std::move(port));
}
void InstallQueryPort(std::unique_ptr<QueryPort> port) {
    Install(std::move(port));
}
void InstallOutputPort(std::unique_ptr<OutputPort> port) {
    Install(std::move(port));
}
void InstallShellPort(std::unique_ptr<ShellPort> port) {
    Install(std::move(port));
}

void ResetPorts() {
    // The type is spelled out because it cannot be deduced from nullptr.
    Install<ImagingPort>(nullptr);
    Install<IndexingPort>(nullptr);
    Install<QueryPort>(nullptr);
    Install<OutputPort>(nullptr);
    Install<ShellPort>(nullptr);
    ClearPortDefaultsReached();
}

#pragma once
// What the ports' default bodies do: nothing for the user, but each records that the
// operation was asked for while no subsystem provides it (its window is not built yet).
// The wiring test reads the record; nothing else does.
#include <QStringList>

// Notes that operation reached a port's default body.
void ReachedPortDefault(const char* operation);
// The operations that reached a default body since the record was last cleared, in order.
QStringList PortDefaultsReached();
void ClearPortDefaultsReached();

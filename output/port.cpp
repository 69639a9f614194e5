// The output port (Output()). None of its windows is built yet, so the default port stays
// installed and every operation does nothing.
#include "output/port.h"

void InstallOutputPort() {}

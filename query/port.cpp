// The query port (Query()). None of its windows is built yet, so the default port stays
// installed and every operation does nothing.
#include "query/port.h"

void InstallQueryPort() {}

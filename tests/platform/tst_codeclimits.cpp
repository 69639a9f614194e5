#include "tests/testmain.h"

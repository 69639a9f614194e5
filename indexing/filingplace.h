#pragma once
// Naming and placing a control of the filing panel or of the document directory window
// (Place, in twips).
#include "system/twips.h"

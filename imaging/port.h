#pragma once
// Installs the imaging subsystem's implementation of ImagingPort (start-up, tests).
void InstallImagingPort();

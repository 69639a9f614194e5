#pragma once
// Small services of the window system used across the program.
namespace System {
// Lets pending window events run once ("DoEvents").
void DoEvents();
// The whole-screen mouse pointer: true shows the hourglass, false restores the default.
void SetHourglass(bool busy);
// The display's colour depth in bits per pixel.
int DisplayColorBits();
// The system's measurement setting: 1 inches, 2 metric (from the locale).
int MeasurementSystem();
} // namespace System

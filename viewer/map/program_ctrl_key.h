#pragma once
// Whether Ctrl is held in this program: pressed while the program was the
// active application, and neither released nor taken away since (the
// program lost the keyboard). The window system's own modifier state also
// reports Ctrl held in any other program, and a key event can be sent to a
// window of the program that is not active: neither may arm the map's editing.
//
// User-interface thread only.
namespace program_ctrl_key {

// Starts watching the application's key and activation events (once).
void Watch();
// Watches, and tells whether Ctrl is held in this program.
bool Held();

}  // namespace program_ctrl_key

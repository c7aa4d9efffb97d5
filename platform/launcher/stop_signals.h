#pragma once
// The stop signals (SIGTERM, SIGHUP, SIGINT), caught from a program's first
// instant: its launcher (launcher.cpp) installs the handlers before the
// program's own libraries load, and OrderlyExit (orderly_exit.h) turns what
// they took into the program's close. A shared library of its own with
// nothing under it but the C library: it loads in an instant, and a process
// holds one copy of its state, whichever library asks.
//
// A handler only notes the signal and writes a byte to a pipe. A signal that
// comes once one has been noted ends the process at once, killed by it.
namespace stop_signals {

// Installs the handlers, once per process; they stay until it ends. False
// when no pipe could be made: the signals then keep their default action.
bool Catch();
// Whether a signal has come since the handlers went in (or since Forget).
bool Came();
// The pipe's end to read (non-blocking), a byte per signal; -1 before Catch.
int Pipe();
// Reads away what the pipe holds.
void Drain();
// Forgets the signals that came: a fresh start (tests make one after another).
void Forget();

}  // namespace stop_signals

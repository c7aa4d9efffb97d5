#pragma once
// A program that its launcher loads (karv_program's STOP_SIGNALS_FIRST) has
// this in place of main; the launcher looks it up by its name.
extern "C" int KarvProgramMain(int argc, char** argv);

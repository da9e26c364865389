#pragma once
// The windowed application's start, exported from libkorvane_core.so: the
// program loads the library and calls it only when the arguments ask for a
// window (or a report or automation run), so the background runs never
// load the window's libraries. `arguments` are the ones already read.
extern "C" int korvane_run_window(int argc, char** argv);

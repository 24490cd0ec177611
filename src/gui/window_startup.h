// The whole shell start-up of the window program: the display-free steps of the core, then the
// window, the GL capabilities, the worker threads, the built-in images and the interface
// colours. Shutdown is app_shutdown (app/shell.h); the window goes with its exit clean-ups.
#pragma once

void app_startup(int argc, char** argv);

// The window at its start-up size with its GL capabilities, the built-in images and the
// interface colours, and nothing else of the program's start-up (no log, threads or alerts): for
// the gallery and the benchmarks. False when no window could be made.
bool open_drawing_window();

#pragma once
// How the process ends once the application is gone: its window, its
// threads, the one-running-copy lock and the database all closed, in that
// order, by then (see main).
//
// What differs between systems lives in ProcessEnd_posix.cpp and
// ProcessEnd_windows.cpp, one of which the build takes.

[[noreturn]] void endProcess(int code);

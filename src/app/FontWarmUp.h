#pragma once
// The system's font configuration is read on a worker while the application
// connects to the display and builds its window: reading it (a few dozen XML
// files and the font cache) is the largest single cost of the first frame, and
// the window's texts need it before anything can be painted.

#include <thread>

class FontWarmUp {
public:
    // Starts the worker; create it before the QApplication.
    FontWarmUp();
    // Waits for the worker; call before the first window is shown.
    ~FontWarmUp();
    void wait();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread m_worker;
};

#pragma once
// The system's font configuration is read on a worker while the application
// connects to the display and builds its window: reading it (a few dozen XML
// files and the font cache) and matching the window's faces against it is
// the largest single cost of the first frame, and the window's texts need it
// before anything can be painted.

#include <QStringList>

#include <future>
#include <thread>

class FontWarmUp {
public:
    // Starts reading the configuration; create it before the QApplication.
    FontWarmUp();
    // Waits for the worker.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Once the application exists and its font is set: matches these faces
    // (with their fallbacks for Latin and Chinese text) on the worker, so
    // the application's shared font database has them when the window is
    // first painted.
    void matchFaces(const QStringList& families);
    // Call before the first window is shown.
    void wait();

private:
    std::promise<QStringList> m_faces;
    bool m_facesGiven = false;
    std::thread m_worker;
};

#pragma once
// Long work (a bank package written or read) on a worker thread, so the
// window never freezes. A modal dialog with a bar and 取消 shows once the
// work has taken more than a moment, so a small job flashes nothing; until
// then the windows take no clicks or keys. 取消 makes the work's report
// answer false, and the dialog stays until the work has ended.

#include <QString>

#include <functional>

namespace workprogress {

// Told how far the work is (done of total; total 0 while unknown). Answers
// false once 取消 was pressed. Called on the worker thread.
using Report = std::function<bool(qint64 done, qint64 total)>;

// Runs work(report) on a worker thread and returns once it has ended. The
// work touches no widget and nothing else of the window's thread.
void run(const QString& title, const QString& label, const std::function<void(const Report&)>& work);

// A run is under way, its dialog shown or not yet.
bool isRunning();

// Test side. How long the work runs before the dialog shows (a negative
// value restores the usual moment).
void setShowDelay(int ms);
// While on, the work's first report waits until 取消 is pressed, so that a
// test cancels at a known point of the work.
void setHoldFirstReport(bool on);

} // namespace workprogress

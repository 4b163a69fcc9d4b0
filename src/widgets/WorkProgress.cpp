#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace workprogress {
namespace {
// Long enough that a package of a few subjects comes and goes unseen.
constexpr int kShowDelayMs = 600;
constexpr int kRefreshMs = 100;
// A test that never presses 取消 fails instead of hanging.
constexpr auto kLongestHold = std::chrono::minutes(2);

int g_showDelayMs = kShowDelayMs;
bool g_holdFirstReport = false;
int g_running = 0;

// What the two threads share.
struct Shared {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    std::mutex mutex;
    std::condition_variable cancelledChanged;

    void cancel()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        cancelledChanged.notify_all();
    }
    void waitForCancel()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cancelledChanged.wait_for(lock, kLongestHold, [this] { return cancelled.load(); });
    }
};

class ProgressDialog : public QDialog {
public:
    ProgressDialog(const QString& title, const QString& label, Shared& shared, QWidget* parent)
        : QDialog(parent), m_shared(shared)
    {
        setObjectName(QStringLiteral("窗口_进度"));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        setMinimumWidth(380);
        m_label = new QLabel(label, this);
        m_label->setObjectName(QStringLiteral("标签_进度"));
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("进度条"));
        m_bar->setMinimumHeight(24);
        // Large enough for a finger.
        m_cancel = new QPushButton(QStringLiteral("取消"), this);
        m_cancel->setObjectName(QStringLiteral("超级按钮_取消"));
        m_cancel->setFixedSize(100, 40);
        m_cancel->setAutoDefault(false);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_cancel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 18, 20, 16);
        layout->setSpacing(12);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        layout->addLayout(buttons);
        connect(m_cancel, &QPushButton::clicked, this, &ProgressDialog::reject);
        auto* ticker = new QTimer(this);
        connect(ticker, &QTimer::timeout, this, &ProgressDialog::refresh);
        ticker->start(kRefreshMs);
        refresh();
    }

    // 取消, Esc and the close box ask the work to stop; the dialog goes
    // when the work has ended.
    void reject() override
    {
        if (m_shared.cancelled)
            return;
        m_shared.cancel();
        m_cancel->setEnabled(false);
        m_label->setText(QStringLiteral("正在取消……"));
    }

private:
    void refresh()
    {
        const qint64 total = m_shared.total;
        if (total <= 0) {
            m_bar->setRange(0, 0); // moving, as how much is not known yet
            return;
        }
        m_bar->setRange(0, 1000);
        const qint64 done = m_shared.done;
        m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    }

    Shared& m_shared;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

struct RunningMark {
    RunningMark() { ++g_running; }
    ~RunningMark() { --g_running; }
};
} // namespace

void run(const QString& title, const QString& label, const std::function<void(const Report&)>& work)
{
    const RunningMark mark;
    auto shared = std::make_shared<Shared>();
    auto firstReport = std::make_shared<std::atomic<bool>>(g_holdFirstReport);
    const Report report = [shared, firstReport](qint64 done, qint64 total) {
        shared->done = done;
        shared->total = total;
        if (firstReport->exchange(false))
            shared->waitForCancel();
        return !shared->cancelled;
    };
    const std::unique_ptr<QThread> thread(QThread::create([&work, &report, shared] {
        work(report);
        shared->ended = true;
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();

    // The first moment: the window goes on drawing, but a click or key
    // waits (inside the dialog, once it shows, it goes nowhere else).
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QTimer moment;
    moment.setSingleShot(true);
    QObject::connect(&moment, &QTimer::timeout, &loop, &QEventLoop::quit);
    moment.start(g_showDelayMs);
    if (!shared->ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    moment.stop();
    QApplication::restoreOverrideCursor();

    if (!shared->ended) {
        ProgressDialog dialog(title, label, *shared, QApplication::activeWindow());
        dialog.show();
        if (!shared->ended)
            loop.exec();
    }
    // Left early (the program is ending): the work stops at its next report.
    if (!shared->ended)
        shared->cancel();
    thread->wait();
}

bool isRunning()
{
    return g_running > 0;
}

void setShowDelay(int ms)
{
    g_showDelayMs = ms < 0 ? kShowDelayMs : ms;
}

void setHoldFirstReport(bool on)
{
    g_holdFirstReport = on;
}

} // namespace workprogress

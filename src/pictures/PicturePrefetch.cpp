#include "pictures/PicturePrefetch.h"

#include <atomic>
#include <future>

namespace picture {

// Shared by the worker's task and the PendingPicture. Whichever side claims
// it first decodes: the worker, or the UI thread when it asks before the
// worker has begun (waiting in the queue would only be slower).
struct DecodeJob {
    QString path;
    QSize boxSize;
    std::atomic<bool> claimed{false};
    std::atomic<bool> dropped{false};
    std::promise<Decoded> promise;
    std::future<Decoded> result = promise.get_future();
};

PendingPicture PendingPicture::ready(Decoded decoded)
{
    auto job = std::make_shared<DecodeJob>();
    job->path = decoded.path;
    job->boxSize = decoded.boxSize;
    job->claimed = true;
    job->promise.set_value(std::move(decoded));
    return PendingPicture(std::move(job));
}

PendingPicture& PendingPicture::operator=(PendingPicture&& other) noexcept
{
    if (this != &other) {
        discard();
        m_job = std::move(other.m_job);
    }
    return *this;
}

QString PendingPicture::path() const
{
    return m_job ? m_job->path : QString();
}

QSize PendingPicture::boxSize() const
{
    return m_job ? m_job->boxSize : QSize();
}

bool PendingPicture::matches(const QString& path, const QSize& boxSize) const
{
    return m_job && m_job->path == path && m_job->boxSize == boxSize;
}

Decoded PendingPicture::take()
{
    if (!m_job)
        return Decoded();
    const std::shared_ptr<DecodeJob> job = std::move(m_job);
    if (!job->claimed.exchange(true))
        return decodeFile(job->path, job->boxSize);
    return job->result.get();
}

void PendingPicture::discard()
{
    if (m_job)
        m_job->dropped = true;
    m_job.reset();
}

Prefetcher::Prefetcher()
{
    m_pool.setMaxThreadCount(1);
}

Prefetcher::~Prefetcher()
{
    // Removed tasks release their jobs unclaimed; a PendingPicture still held
    // somewhere then decodes on its own thread.
    m_pool.clear();
    m_pool.waitForDone();
}

PendingPicture Prefetcher::start(const QString& path, const QSize& boxSize)
{
    auto job = std::make_shared<DecodeJob>();
    job->path = path;
    job->boxSize = boxSize;
    m_pool.start([job] {
        if (job->dropped || job->claimed.exchange(true))
            return;
        Decoded decoded;
        try {
            decoded = decodeFile(job->path, job->boxSize);
        } catch (...) { // out of memory: the picture shows white, as a broken file does
            decoded = Decoded{job->path, job->boxSize, QImage(), QSize()};
        }
        job->promise.set_value(std::move(decoded));
    });
    return PendingPicture(std::move(job));
}

} // namespace picture

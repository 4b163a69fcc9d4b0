#pragma once
// Pictures decoded on a worker thread before they are asked for: the draw
// decodes the drawn question's picture during its animation, the preview the
// pictures beside the one being looked at. Only decoded QImages cross to the
// UI thread; no widget is touched off it.

#include "pictures/PictureBox.h"

#include <QThreadPool>

#include <memory>

namespace picture {

struct DecodeJob;

// A decode asked for earlier, of one file for one box size. Dropping it
// gives up the result.
class PendingPicture {
public:
    PendingPicture() = default;
    ~PendingPicture() { discard(); }
    PendingPicture(PendingPicture&&) noexcept = default;
    PendingPicture& operator=(PendingPicture&& other) noexcept;
    PendingPicture(const PendingPicture&) = delete;
    PendingPicture& operator=(const PendingPicture&) = delete;

    // A picture decoded already (the one on show, kept for paging back).
    static PendingPicture ready(Decoded decoded);

    bool isNull() const { return !m_job; }
    QString path() const;
    QSize boxSize() const;
    bool matches(const QString& path, const QSize& boxSize) const;
    // The decoded picture: waits for the worker if it is decoding it, decodes
    // here if it has not begun. Empties this object.
    Decoded take();
    // Gives up the result; a decode not yet begun is skipped.
    void discard();

private:
    friend class Prefetcher;
    explicit PendingPicture(std::shared_ptr<DecodeJob> job) : m_job(std::move(job)) {}
    std::shared_ptr<DecodeJob> m_job;
};

// One worker thread, so a prefetch never takes more than one processor
// from the UI. Its destruction drops the decodes not begun and waits for the
// one under way (a fraction of a second): no decode outlives its owner.
class Prefetcher {
public:
    Prefetcher();
    ~Prefetcher();
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    PendingPicture start(const QString& path, const QSize& boxSize);

private:
    QThreadPool m_pool;
};

} // namespace picture

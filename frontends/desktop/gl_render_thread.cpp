/*
 * Feeds GL work to one thread through a queue and collects it again when it is done. start()
 * launches loop() and waits for its verdict; submit() queues a GlWork, loop() draws it with the
 * mutex released and puts it in done_, and reap() tallies it and recycles it for acquire(). wake_
 * rouses the loop, while moved_ rouses callers waiting for work to be taken or finished. free_ is
 * used without the lock, so acquire(), recycle(), reap() and stop() belong on one thread.
 */
#include "gl_render_thread.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "gl_renderer.h"

namespace desktop {
namespace {

// Counts the time the calling thread spent running, not the time it slept, so two readings must
// come from the same thread. A reading of 2 s and 500000000 ns gives 2000 + 500 = 2500 ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

bool GlRenderThread::start(GlSurface surface, std::string& error) {
    // Already running: the new surface is ignored and the call counts as a success.
    if (thread_.joinable()) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = failed_ = stopping_ = false;
    }
    thread_ = std::thread([this, surface = std::move(surface)]() mutable { loop(std::move(surface)); });
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait(lock, [this] { return started_ || failed_; });
    if (failed_) {
        error = startError_;
        // After a failed drawer setup loop() takes the mutex once more on its way out, so joining
        // with it held would deadlock.
        lock.unlock();
        thread_.join();
        return false;
    }
    return true;
}

void GlRenderThread::loop(GlSurface surface) {
    std::string error;
    if (!surface.makeCurrent(error)) {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        startError_ = error;
        moved_.notify_all();
        return;
    }
    bool presentedOnce = false;
    {
        // The drawer lives and dies here, with the context current.
        GlDrawer drawer;
        const bool ready = drawer.init(error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ready) {
                started_ = true;
                maxTextureSize_ = drawer.maxTextureSize();
            } else {
                failed_ = true;
                startError_ = error;
            }
        }
        moved_.notify_all();
        std::unique_lock<std::mutex> lock(mutex_);
        while (ready) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // A stop goes before queued work, which stays in queue_ for stop() to empty.
            if (stopping_) break;
            std::unique_ptr<GlWork> work = std::move(queue_.front());
            queue_.pop_front();
            (work->batch.hasFrame ? framesQueued_ : uploadsQueued_) -= 1;
            // Set under the same lock as the pop, so finish() cannot see an empty queue and an
            // idle thread while this work is about to be drawn.
            busy_ = true;
            lock.unlock();
            moved_.notify_all();

            const double before = threadCpuMs();
            GlBatch& b = work->batch;
            if (!drawer.run(b)) {
                // No texture to keep a frame in: every change draws all.
                work->keptFrameRefused = true;
                b.onlyChanged = false;
                // Just the drawing is repeated: the first run has emptied the lists of drops and
                // uploads.
                drawer.run(b);
            }
            if (b.hasFrame) {
                work->drawCalls = drawer.drawCalls();
                // The swap may leave the back buffer undefined, so the pixels have to be taken
                // before it.
                if (work->readBack) work->pixels = surface.readPixels();
                surface.present();
                if (!presentedOnce && surface.firstPresented) surface.firstPresented();
                presentedOnce = true;
            }
            work->cpuMs = threadCpuMs() - before;

            lock.lock();
            busy_ = false;
            done_.push_back(std::move(work));
            moved_.notify_all();
        }
    }
    surface.release();
}

std::unique_ptr<GlWork> GlRenderThread::acquire() {
    if (free_.empty()) return std::make_unique<GlWork>();
    std::unique_ptr<GlWork> w = std::move(free_.back());
    free_.pop_back();
    return w;
}

void GlRenderThread::empty(GlWork& w) {
    w.batch.clear();
    w.list.clear();
    w.readBack = false;
    w.counted = true;
    w.pixels = eng::Image();
    w.cpuMs = 0;
    w.drawCalls = 0;
    w.keptFrameRefused = false;
    w.tallied = false;
}

void GlRenderThread::recycle(std::unique_ptr<GlWork> work) {
    empty(*work);
    free_.push_back(std::move(work));
}

void GlRenderThread::submit(std::unique_ptr<GlWork> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable() || stopping_) {
        lock.unlock();
        recycle(std::move(work));
        return;
    }
    if (work->batch.hasFrame) {
        // A frame counts as queued until loop() takes it, so one can be drawn while a second
        // waits; a third blocks here.
        moved_.wait(lock, [this] { return framesQueued_ == 0 || stopping_; });
        ++framesQueued_;
    } else {
        ++uploadsQueued_;
    }
    queue_.push_back(std::move(work));
    lock.unlock();
    wake_.notify_one();
}

bool GlRenderThread::waitForUploadRoom(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative time becomes 0, which makes this a plain check.
    return moved_.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                           [this] { return uploadsQueued_ == 0; });
}

void GlRenderThread::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait(lock, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
}

eng::Image GlRenderThread::readBack() {
    finish();
    std::lock_guard<std::mutex> lock(mutex_);
    // Newest first. The pixels are moved out, so they can be fetched once, and before reap()
    // recycles the work.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        if ((*it)->readBack) return std::move((*it)->pixels);
    return {};
}

void GlRenderThread::reap(const eng::RenderList* shown) {
    std::vector<std::unique_ptr<GlWork>> back;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = done_.begin(); it != done_.end();) {
            GlWork& w = **it;
            // The work on screen stays in done_ through several calls; the flag keeps it from
            // being counted again.
            if (!w.tallied) {
                w.tallied = true;
                if (w.batch.hasFrame) {
                    ++stats_.frames;
                    stats_.drawCalls = w.drawCalls;
                    if (w.counted) stats_.heaviestFrameMs = std::max(stats_.heaviestFrameMs, w.cpuMs);
                }
                stats_.keptFrameRefused = stats_.keptFrameRefused || w.keptFrameRefused;
            }
            if (&w.list == shown) {
                ++it;
                continue;
            }
            back.push_back(std::move(*it));
            it = done_.erase(it);
        }
    }
    // Done after the lock is released, so that clearing the lists does not hold up the render
    // thread.
    for (auto& w : back) recycle(std::move(w));
}

void GlRenderThread::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Changed under the mutex, or loop() could test it, miss the notification and sleep on.
        stopping_ = true;
    }
    wake_.notify_all();
    moved_.notify_all();
    thread_.join();
    // Lists hold counted references: emptied here, on the game's thread.
    for (auto& w : queue_) empty(*w);
    for (auto& w : done_) empty(*w);
    queue_.clear();
    done_.clear();
    framesQueued_ = uploadsQueued_ = 0;
    free_.clear();
}

}  // namespace desktop

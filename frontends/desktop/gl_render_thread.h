#pragma once
// The GL on a thread of its own. The game's thread runs the frame, collects
// its draw list and stages it (GlTextureLedger); this thread owns the GL
// context and makes the GL calls, uploads, the kept frame and the swap, so
// the game's thread does not wait for a software GL to shade and bin.
//
// What crosses: a GlWork, handed over whole and handed back whole. While the
// render thread has it, neither side changes its list: the render thread
// only reads the quads (the batch points into them) and never a texture or
// a reference count (those are the game's thread's alone: the list's
// `keepAlive` keeps its textures alive, and is cleared on the game's thread
// when the work comes back). The texels it uploads were taken into the batch
// when it was staged, so a texture changed meanwhile cannot tear an upload.
//
// At most one frame waits in the queue: handing over another first waits
// until the render thread takes the waiting one, which bounds the latency
// to a frame. With nothing queued the thread sleeps on a condition, and a
// still screen costs nothing. Stopping joins it after its drawer is gone and
// its context released: no GL call happens after that.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "gl_batch.h"

namespace desktop {

// The surface the render thread draws into, as callbacks it makes on its own thread.
struct GlSurface {
    std::function<bool(std::string& error)> makeCurrent;  // first
    std::function<void()> present;                        // after each frame (the swap)
    std::function<eng::Image()> readPixels;               // the frame drawn, before it is presented
    std::function<void()> release;                        // last: the context is current nowhere
    std::function<void()> firstPresented;                 // once, right after the first frame's present
};

// A frame (or a step of uploads) handed to the render thread.
struct GlWork {
    GlBatch batch;
    eng::RenderList list;  // what batch.quads point into
    bool readBack = false;  // read the frame back into `pixels` before presenting it
    bool counted = true;    // counted in the heaviest frame (see GlRenderThread::Stats)
    // Filled on the render thread:
    eng::Image pixels;
    double cpuMs = 0;  // the render thread's CPU for the work, present included
    int drawCalls = 0;
    bool keptFrameRefused = false;  // the GL cannot draw into a texture: the frame was drawn whole
    bool tallied = false;           // in stats() already
};

class GlRenderThread {
public:
    GlRenderThread() = default;
    GlRenderThread(const GlRenderThread&) = delete;
    GlRenderThread& operator=(const GlRenderThread&) = delete;
    ~GlRenderThread() { stop(); }

    // Starts the thread, which makes the surface current there and sets the
    // drawer up; waits for that. The caller's thread must not have the
    // context current.
    bool start(GlSurface surface, std::string& error);
    bool running() const { return thread_.joinable(); }
    int maxTextureSize() const { return maxTextureSize_; }

    // Work to fill: one the render thread handed back (its list emptied),
    // or a new one.
    std::unique_ptr<GlWork> acquire();
    // Hands work over. A frame first waits while another frame is queued.
    void submit(std::unique_ptr<GlWork> work);
    // Gives back work not handed over.
    void recycle(std::unique_ptr<GlWork> work);
    // Waits up to `seconds` until no step of uploads is queued; false if one still is.
    bool waitForUploadRoom(double seconds);
    // Waits until everything handed over is done.
    void finish();
    // The pixels of the last frame read back; waits for it to be done.
    eng::Image readBack();

    // What the render thread has done, as of the last reap().
    struct Stats {
        long frames = 0;
        double heaviestFrameMs = 0;  // the render thread's CPU for the heaviest counted frame
        int drawCalls = 0;           // of the last frame
        bool keptFrameRefused = false;
    };
    // Adds the figures of work the render thread is done with to stats(),
    // and takes it back, except the work whose list is `shown` (the frame on
    // screen, which the game's thread still compares the next one with):
    // their lists are cleared here, on the game's thread.
    void reap(const eng::RenderList* shown);
    const Stats& stats() const { return stats_; }

    // Joins the thread; work still queued is dropped undrawn (on this thread).
    void stop();

private:
    void loop(GlSurface surface);
    static void empty(GlWork& w);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // to the render thread: work, or stop
    std::condition_variable moved_;  // to the game's thread: work taken or done
    std::deque<std::unique_ptr<GlWork>> queue_;
    std::vector<std::unique_ptr<GlWork>> done_;
    int framesQueued_ = 0, uploadsQueued_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    // Set up on the render thread, read once start() returns.
    bool started_ = false, failed_ = false;
    std::string startError_;
    int maxTextureSize_ = 2048;
    // The game's thread's own.
    std::vector<std::unique_ptr<GlWork>> free_;
    Stats stats_;
};

}  // namespace desktop

// morlo in a browser: registers the page's event handlers, starts the game
// and runs it on the browser's animation frames (vsync-paced, never a busy
// loop). The exports at the end serve the page's window.morlo.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <vector>

#include "page_calls.h"
#include "web_run.h"

namespace {

web::WebRun* gRun = nullptr;  // lives as long as the page
std::string gText;            // the last text handed to the page

web::PagePoint pointOf(long x, long y) { return {static_cast<double>(x), static_cast<double>(y)}; }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    web::TouchKind kind = web::TouchKind::Move;
    switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART: kind = web::TouchKind::Start; break;
    case EMSCRIPTEN_EVENT_TOUCHEND: kind = web::TouchKind::End; break;
    case EMSCRIPTEN_EVENT_TOUCHCANCEL: kind = web::TouchKind::Cancel; break;
    default: break;
    }
    std::vector<web::Finger> changed;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) changed.push_back({t.identifier, pointOf(t.clientX, t.clientY)});
    }
    gRun->routeTouch(gRun->router().touch(kind, changed));
    // Handled: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    web::MouseKind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? web::MouseKind::Down
                          : type == EMSCRIPTEN_EVENT_MOUSEUP ? web::MouseKind::Up
                                                             : web::MouseKind::Move;
    gRun->routeTouch(gRun->router().mouse(kind, e->button, pointOf(e->clientX, e->clientY)));
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
    gRun->routeKey(e->key);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    gRun->visibility(e->hidden != 0, emscripten_get_now());
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    gRun->blur();
    return EM_FALSE;
}

const char* onUnload(int, const void*, void*) {
    gRun->flushStore();
    return nullptr;  // no "leave this page?" question
}

EM_BOOL onContextLost(int, const void*, void*) {
    gRun->contextLost();
    return EM_TRUE;  // handled: the browser may give the context back
}

EM_BOOL onContextRestored(int, const void*, void*) {
    gRun->contextRestored();
    return EM_TRUE;
}

EM_BOOL onAnimationFrame(double nowMs, void*) {
    gRun->frame(nowMs);
    return EM_TRUE;
}

const char* kCanvas = "#canvas";

void listen() {
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    // Moves and the release outside the canvas still belong to the press.
    emscripten_set_mousemove_callback(win, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(win, nullptr, EM_FALSE, onMouse);
    emscripten_set_keyup_callback(win, nullptr, EM_FALSE, onKeyUp);
    emscripten_set_blur_callback(win, nullptr, EM_FALSE, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_beforeunload_callback(nullptr, onUnload);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, onContextRestored);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* morlo_dump() {
    gText = gRun ? gRun->dumpText() : "null";
    return gText.c_str();
}

// {"x": X, "y": Y} or null, as JSON text.
EMSCRIPTEN_KEEPALIVE const char* morlo_locate(const char* path) {
    auto p = gRun ? gRun->locate(path ? path : "") : std::nullopt;
    gText = p ? "{\"x\":" + std::to_string(p->x) + ",\"y\":" + std::to_string(p->y) + "}" : "null";
    return gText.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morlo_to_page(double x, double y) {
    if (!gRun) return "null";
    web::PagePoint p = gRun->toPage(x, y);
    gText = "{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) + "}";
    return gText.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* morlo_frame_costs() {
    gText = gRun ? gRun->frameCostsText() : "null";
    return gText.c_str();
}

// {"context", "music", "musicPlaying", "effects"} as JSON text, for the page to free.
EMSCRIPTEN_KEEPALIVE char* morlo_sound() { return morlo_audio_state(); }

}  // extern "C"

int main() {
    gRun = new web::WebRun();
    if (!gRun->start()) return 0;
    listen();
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}

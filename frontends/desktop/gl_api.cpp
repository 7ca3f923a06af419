#define MORLO_GL_API_DEFINITIONS
#include "gl_api.h"

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <dlfcn.h>

namespace desktop::gl {

#define MORLO_GL_DEFINE(type, name) type name = nullptr;
MORLO_GL_CALLS(MORLO_GL_DEFINE)
#undef MORLO_GL_DEFINE

bool load(std::string& error) {
    static bool loaded = false;
    if (loaded) return true;
    // The library the window system's GL context came with (SDL or EGL has
    // it open already); it stays open for the process.
    void* lib = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen("libGLESv2.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = std::string("no OpenGL ES 2.0 library: ") + (why ? why : "libGLESv2 not found");
        return false;
    }
#define MORLO_GL_LOOK_UP(type, name)                                        \
    name = reinterpret_cast<type>(dlsym(lib, #name));                      \
    if (!name) {                                                            \
        error = "the OpenGL ES 2.0 library has no " #name;                  \
        return false;                                                       \
    }
    MORLO_GL_CALLS(MORLO_GL_LOOK_UP)
#undef MORLO_GL_LOOK_UP
    loaded = true;
    return true;
}

}  // namespace desktop::gl
#endif

// The native methods of org.morlo.MorloNative and JNI_OnLoad: Java values
// in, the game's calls out. Nothing thrown in the game may reach the JVM, so
// each entry point catches, reports one line and carries on.
#include <jni.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "engine/log.h"
#include "jni_host.h"
#include "native_game.h"
#include "utf16.h"

#ifndef MORLO_HOST_CLASS
// The build may define another class; the name takes slashes because JniHost passes it to
// FindClass.
#define MORLO_HOST_CLASS "org/morlo/app/MorloActivity"
#endif

namespace {

// Set once in JNI_OnLoad. The VM pointer is kept because it is valid on every thread, while a
// JNIEnv belongs to one thread only.
JavaVM* gVm = nullptr;

// Never destroyed: a JVM may unload nothing and exit from any thread, and
// the host's shutdown() is what releases the game.
android::NativeGame& game() {
    // Made on first use. Constructing it starts nothing: the game runs only between a successful
    // init() and shutdown(), and the same object serves the next init().
    static auto* g = new android::NativeGame();
    return *g;
}

// A null string, or one whose characters cannot be had, becomes empty text. For the two paths
// given to init, NativeGame then refuses to start with an error line.
std::string toUtf8(JNIEnv* env, jstring s) {
    if (!s) return {};
    const jsize n = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    if (!chars) {
        android::clearPendingException(env);
        return {};
    }
    // The conversion copies the text, so it must come before the characters are released.
    std::string out = android::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), n));
    env->ReleaseStringChars(s, chars);
    return out;
}

// NewString takes an explicit length, so a NUL inside the text does not cut it short.
jstring toJava(JNIEnv* env, const std::string& s) {
    const std::u16string u = android::utf8ToUtf16(s);
    jstring out = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    if (!out) android::clearPendingException(env);  // out of memory: the host gets null
    return out;
}

// Runs `f`, turning anything it throws into one reported line and `fallback`.
template <class R, class F>
R guarded(const char* call, R fallback, F&& f) {
    // R is taken from `fallback`, not from what `f` returns, so callers pass a fallback of the
    // exact result type.
    try {
        return f();
    } catch (const std::exception& e) {
        eng::log::error(std::string(call) + ": " + e.what());
    } catch (...) {
        eng::log::error(std::string(call) + ": failed");
    }
    return fallback;
}

// For calls without a result: the lambda returns a dummy 0 so that the version above can do the
// catching.
template <class F>
void guarded(const char* call, F&& f) {
    guarded(call, 0, [&] {
        f();
        return 0;
    });
}

}  // namespace

extern "C" {

// Java runs this while loading the library, so gVm is set before a native method can need it. The
// version returned is the one JniHost asks GetEnv for.
JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    gVm = vm;
    return JNI_VERSION_1_6;
}

JNIEXPORT jboolean JNICALL Java_org_morlo_MorloNative_init(JNIEnv* env, jclass, jstring assetsDir, jstring storePath,
                                                           jint widthPx, jint heightPx, jlong seed) {
    android::GameConfig c;
    c.assetsDir = toUtf8(env, assetsDir);
    c.storePath = toUtf8(env, storePath);
    c.widthPx = widthPx;
    c.heightPx = heightPx;
    // Java has no unsigned long, so the bits are reinterpreted: a seed of -1 becomes
    // 18446744073709551615.
    c.seed = static_cast<uint64_t>(seed);
    // A factory rather than an object: each call makes a new JniHost, which its caller then owns.
    c.host = [] { return std::make_unique<android::JniHost>(gVm, MORLO_HOST_CLASS); };
    return guarded("init", jboolean(JNI_FALSE), [&]() -> jboolean {
        std::string error;
        if (game().init(c, error)) return JNI_TRUE;
        // A refused start arrives here as a message and is logged; a thrown one is logged by
        // guarded(). Java sees false for both.
        eng::log::error(error);
        return JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_frame(JNIEnv*, jclass, jdouble seconds) {
    guarded("frame", [&] { game().frame(seconds); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_touch(JNIEnv*, jclass, jint action, jint pointerId, jfloat x,
                                                        jfloat y) {
    guarded("touch", [&] { game().touch(action, pointerId, x, y); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_key(JNIEnv*, jclass, jint keyCode) {
    guarded("key", [&] { game().key(keyCode); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_pause(JNIEnv*, jclass) {
    guarded("pause", [&] { game().pause(); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_resume(JNIEnv*, jclass) {
    guarded("resume", [&] { game().resume(); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_resize(JNIEnv*, jclass, jint widthPx, jint heightPx) {
    guarded("resize", [&] { game().resize(widthPx, heightPx); });
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_render(JNIEnv*, jclass) {
    guarded("render", [&] { game().render(); });
}

JNIEXPORT jstring JNICALL Java_org_morlo_MorloNative_dump(JNIEnv* env, jclass) {
    // A dump that threw and a game that is not running both give empty text, which Java receives
    // as null.
    std::string text = guarded("dump", std::string(), [&] { return game().dump(); });
    return text.empty() ? nullptr : toJava(env, text);
}

JNIEXPORT jfloatArray JNICALL Java_org_morlo_MorloNative_locate(JNIEnv* env, jclass, jstring path) {
    const std::string p = toUtf8(env, path);
    auto point = guarded("locate", std::optional<std::pair<float, float>>(), [&] { return game().locate(p); });
    // Null covers three cases alike: the lookup threw, the game is not running, or nothing shown
    // is at the path.
    if (!point) return nullptr;
    jfloatArray out = env->NewFloatArray(2);
    if (!out) {
        android::clearPendingException(env);
        return nullptr;
    }
    // Java reads x at index 0 and y at index 1.
    const jfloat xy[2] = {point->first, point->second};
    env->SetFloatArrayRegion(out, 0, 2, xy);
    return out;
}

JNIEXPORT void JNICALL Java_org_morlo_MorloNative_shutdown(JNIEnv*, jclass) {
    guarded("shutdown", [&] { game().shutdown(); });
}

}  // extern "C"

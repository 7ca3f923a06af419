/*
 * Reaches the host activity in two steps: rtnActivity() stores the object in activity_ as a global
 * reference, and the next getChannelName() or exit() takes it out and uses it up. A second method
 * call without a new rtnActivity() therefore finds no activity and reports failure. Exceptions are
 * cleared after the lookups and the calls into Java, because JNI permits few other calls while one
 * is pending.
 */
#include "jni_host.h"

#include <string_view>

#include "utf16.h"

namespace android {

bool clearPendingException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

JniHost::~JniHost() {
    if (JNIEnv* e = env()) dropActivity(e);
}

JNIEnv* JniHost::env() const {
    if (!vm_) return nullptr;
    void* e = nullptr;
    if (vm_->GetEnv(&e, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(e);
}

void JniHost::dropActivity(JNIEnv* env) {
    if (activity_) env->DeleteGlobalRef(activity_);
    activity_ = nullptr;
}

// The local reference is made before the global one is deleted, so the object stays reachable
// throughout. activity_ is null afterwards even if NewLocalRef fails.
jobject JniHost::takeActivity(JNIEnv* env) {
    if (!activity_) return nullptr;
    jobject local = env->NewLocalRef(activity_);
    dropActivity(env);
    return local;
}

bool JniHost::rtnActivity() {
    JNIEnv* e = env();
    if (!e) return false;
    // The old activity goes first, so a failed fetch leaves activity_ null instead of holding an
    // earlier object.
    dropActivity(e);
    jclass cls = e->FindClass(hostClass_.c_str());
    if (clearPendingException(e) || !cls) return false;
    jmethodID rtn = e->GetStaticMethodID(cls, "rtnActivity", "()Ljava/lang/Object;");
    jobject activity = nullptr;
    // The exception check stands first because a failed lookup both returns null and throws;
    // testing rtn first would leave the exception pending.
    if (!clearPendingException(e) && rtn) {
        activity = e->CallStaticObjectMethod(cls, rtn);
        if (clearPendingException(e)) activity = nullptr;
    }
    e->DeleteLocalRef(cls);
    if (!activity) return false;
    activity_ = e->NewGlobalRef(activity);
    e->DeleteLocalRef(activity);
    return activity_ != nullptr;
}

std::optional<std::string> JniHost::getChannelName() {
    JNIEnv* e = env();
    if (!e) return std::nullopt;
    jobject activity = takeActivity(e);
    if (!activity) return std::nullopt;
    std::optional<std::string> result;
    jclass cls = e->GetObjectClass(activity);
    jmethodID m = cls ? e->GetMethodID(cls, "getChannelName", "()Ljava/lang/String;") : nullptr;
    if (!clearPendingException(e) && m) {
        auto s = static_cast<jstring>(e->CallObjectMethod(activity, m));
        if (!clearPendingException(e) && s) {
            // GetStringChars promises no terminating NUL, so the length is asked for separately.
            const jsize n = e->GetStringLength(s);
            const jchar* chars = e->GetStringChars(s, nullptr);
            if (chars) {
                result = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars), n));
                e->ReleaseStringChars(s, chars);
            } else {
                clearPendingException(e);  // out of memory: as if not answered
            }
        }
        if (s) e->DeleteLocalRef(s);
    }
    if (cls) e->DeleteLocalRef(cls);
    e->DeleteLocalRef(activity);
    return result;
}

bool JniHost::exit() {
    JNIEnv* e = env();
    if (!e) return false;
    jobject activity = takeActivity(e);
    if (!activity) return false;
    bool called = false;
    jclass cls = e->GetObjectClass(activity);
    jmethodID m = cls ? e->GetMethodID(cls, "exit", "()V") : nullptr;
    if (!clearPendingException(e) && m) {
        e->CallVoidMethod(activity, m);
        // What the host does on exit is its own affair, a throw included.
        clearPendingException(e);
        // True means the method was found and called, even if it threw.
        called = true;
    }
    if (cls) e->DeleteLocalRef(cls);
    e->DeleteLocalRef(activity);
    return called;
}

}  // namespace android

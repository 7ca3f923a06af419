#pragma once
// The host activity reached through JNI. Each call asks the host class's
// static rtnActivity() for the activity object, then looks up the instance
// method by its exact signature and calls it. A class, method or object that
// is not there is skipped silently: the pending Java exception is cleared and
// the call reports "not found". Every local reference is released before the
// call returns; the activity is held as a global reference only between
// rtnActivity and the method call that uses it.
#include <jni.h>

#include <optional>
#include <string>

#include "platform/host_bridge.h"

namespace android {

class JniHost : public HostBridge {
public:
    // `hostClass` in JNI's form, with slashes ("org/morlo/app/MorloActivity").
    JniHost(JavaVM* vm, std::string hostClass) : vm_(vm), hostClass_(std::move(hostClass)) {}
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool rtnActivity() override;
    std::optional<std::string> getChannelName() override;
    bool exit() override;

private:
    // The calling thread's environment, or null when it is not attached.
    JNIEnv* env() const;
    // The activity fetched by the last rtnActivity, handed over (a local
    // reference the caller deletes), or null.
    jobject takeActivity(JNIEnv* env);
    void dropActivity(JNIEnv* env);

    JavaVM* vm_;
    std::string hostClass_;
    jobject activity_ = nullptr;  // global reference
};

// True (and the exception cleared) when a Java exception is pending.
bool clearPendingException(JNIEnv* env);

}  // namespace android

package org.morlo;

/**
 * The game library's entry points. Every method must be called on the host's
 * one game thread (with a GLSurfaceView, its GL thread: queue touches, keys
 * and life events there with queueEvent). Calls before init or after
 * shutdown do nothing.
 */
public final class MorloNative {
    static {
        System.loadLibrary("morlo");
    }

    /** MotionEvent actions touch() takes (the low byte of getAction()). */
    public static final int ACTION_DOWN = 0, ACTION_UP = 1, ACTION_MOVE = 2, ACTION_CANCEL = 3;
    /** The key code of Back. */
    public static final int KEYCODE_BACK = 4;

    private MorloNative() {}

    /**
     * Starts the game (director, start-up, root scene, menu) with the store
     * at storePath. False, with one logged line, when it cannot.
     */
    public static native boolean init(String assetsDir, String storePath, int widthPx, int heightPx, long seed);

    /** One frame of that many seconds. */
    public static native void frame(double seconds);

    /** A MotionEvent action at pixels from the surface's top left; the first pointer is the game's touch. */
    public static native void touch(int action, int pointerId, float xPx, float yPx);

    /** A key release, by Android key code. */
    public static native void key(int keyCode);

    /** The app went to the background. */
    public static native void pause();

    /** The app came back to the foreground. */
    public static native void resume();

    public static native void resize(int widthPx, int heightPx);

    /** Draws the frame into the caller's current GL ES 2 context. */
    public static native void render();

    /** The state as JSON, as the headless driver dumps it; null when not running. */
    public static native String dump();

    /** The pixel point of the shown node at a name path, {x, y}, or null. */
    public static native float[] locate(String path);

    /** Flushes the store and releases the game. */
    public static native void shutdown();
}

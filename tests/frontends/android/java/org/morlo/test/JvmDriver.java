package org.morlo.test;

import java.lang.reflect.Field;
import java.util.Random;

import org.morlo.MorloNative;

/**
 * Plays the game through MorloNative as a host app would, and prints what
 * it sees, one line each, for jvm_host_test.py to judge:
 * "INIT label true|false", "HOST label rtn=N channel=N exit=N decoy=N",
 * "LOCATE path x y" or "LOCATE path null", "DUMP label {json}" or
 * "DUMP label null", and "END" when it got through.
 *
 * Arguments: full|bare, assets folder, store file, host class (dots, or
 * "-" when the run has none).
 */
public final class JvmDriver {
    private static final double FRAME = 1.0 / 60.0;
    private static Class<?> host;

    public static void main(String[] args) throws Exception {
        boolean full = args[0].equals("full");
        String assets = args[1];
        String store = args[2];
        host = args[3].equals("-") ? null : Class.forName(args[3]);
        int width = 1080, height = 1920;

        dump("before-init");
        init("bad-assets", assets + "/no-such-folder", store, width, height);
        init("game", assets, store, width, height);
        frames(60);
        host("after-init");
        dump("menu");

        // Back on the start menu asks the host to exit; this host stays.
        MorloNative.key(MorloNative.KEYCODE_BACK);
        frames(2);
        host("after-back");

        float[] start = locate("btn_start");
        if (start != null) {
            MorloNative.touch(MorloNative.ACTION_DOWN, 0, start[0], start[1]);
            frames(1);
            MorloNative.touch(MorloNative.ACTION_UP, 0, start[0], start[1]);
        }
        frames(150);
        dump("dealt");

        MorloNative.pause();
        frames(30);  // a host should not, but nothing may run
        dump("paused");
        MorloNative.resume();
        frames(1);
        dump("resumed");

        width = 1080;
        height = 2400;
        MorloNative.resize(width, height);
        frames(1);
        dump("resized");

        soak(full ? 4000 : 500, width, height);
        host("after-soak");
        dump("end");

        MorloNative.shutdown();
        dump("after-shutdown");
        MorloNative.frame(FRAME);
        MorloNative.touch(MorloNative.ACTION_DOWN, 0, 10, 10);
        System.out.println("END");
    }

    // Touches all over the screen, each followed by a frame: whole gestures,
    // a second finger now and then, cancels; a dump, a locate and a render
    // (no GL context here: it must draw nothing and fail nothing) at times.
    private static void soak(int touches, int width, int height) {
        Random r = new Random(5);
        int sent = 0;
        while (sent < touches) {
            float x = r.nextFloat() * width, y = r.nextFloat() * height;
            MorloNative.touch(MorloNative.ACTION_DOWN, 0, x, y);
            MorloNative.frame(FRAME);
            sent++;
            int moves = r.nextInt(4);
            for (int i = 0; i < moves; i++) {
                x += r.nextFloat() * 40 - 20;
                y += r.nextFloat() * 40 - 20;
                MorloNative.touch(MorloNative.ACTION_MOVE, 0, x, y);
                MorloNative.frame(FRAME);
                sent++;
            }
            if (r.nextInt(10) == 0) {
                MorloNative.touch(5 | (1 << 8), 1, r.nextFloat() * width, r.nextFloat() * height);
                MorloNative.touch(6 | (1 << 8), 1, r.nextFloat() * width, r.nextFloat() * height);
                sent += 2;
            }
            MorloNative.touch(r.nextInt(12) == 0 ? MorloNative.ACTION_CANCEL : MorloNative.ACTION_UP, 0, x, y);
            MorloNative.frame(FRAME);
            sent++;
            if (r.nextInt(100) == 0) {
                if (MorloNative.dump() == null) System.out.println("DUMP soak null");
                MorloNative.locate("btn_start");
                MorloNative.render();
            }
        }
        // Let whatever the last taps started play out.
        frames(300);
        System.out.println("SOAK touches=" + sent);
    }

    private static void init(String label, String assets, String store, int w, int h) {
        System.out.println("INIT " + label + " " + MorloNative.init(assets, store, w, h, 7L));
    }

    private static void frames(int n) {
        for (int i = 0; i < n; i++) MorloNative.frame(FRAME);
    }

    private static float[] locate(String path) {
        float[] p = MorloNative.locate(path);
        System.out.println("LOCATE " + path + (p == null ? " null" : " " + p[0] + " " + p[1]));
        return p;
    }

    private static void dump(String label) {
        String d = MorloNative.dump();
        System.out.println("DUMP " + label + " " + (d == null ? "null" : d));
    }

    private static void host(String label) throws Exception {
        if (host == null) return;
        System.out.println("HOST " + label + " rtn=" + count("rtnCalls") + " channel=" + count("channelCalls")
                           + " exit=" + count("exitCalls") + " decoy=" + count("decoyCalls"));
    }

    private static int count(String field) throws Exception {
        Field f = host.getDeclaredField(field);
        return f.getInt(null);
    }
}

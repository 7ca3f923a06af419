package org.morlo.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

import org.morlo.MorloNative;

/**
 * Figures of the library in a JVM: init, frames on the idle menu, frames of
 * play with a touch each, a dump, and the process's peak memory. Prints
 * "name value unit" lines. Not a test.
 *
 * Arguments: assets folder, store file, frames.
 */
public final class JvmFigures {
    public static void main(String[] args) throws Exception {
        String assets = args[0], store = args[1];
        int frames = Integer.parseInt(args[2]);
        long t0 = System.nanoTime();
        if (!MorloNative.init(assets, store, 1080, 1920, 7L)) throw new IllegalStateException("init failed");
        report("init", (System.nanoTime() - t0) / 1e6, "ms");

        t0 = System.nanoTime();
        for (int i = 0; i < frames; i++) MorloNative.frame(1.0 / 60);
        report("menu_frame", (System.nanoTime() - t0) / 1e3 / frames, "us");

        float[] start = MorloNative.locate("btn_start");
        MorloNative.touch(0, 0, start[0], start[1]);
        MorloNative.frame(1.0 / 60);
        MorloNative.touch(1, 0, start[0], start[1]);
        for (int i = 0; i < 120; i++) MorloNative.frame(1.0 / 60);

        Random r = new Random(5);
        t0 = System.nanoTime();
        for (int i = 0; i < frames; i++) {
            float x = r.nextFloat() * 1080, y = 700 + r.nextFloat() * 1220;
            MorloNative.touch(i % 2 == 0 ? 0 : 1, 0, x, y);
            MorloNative.frame(1.0 / 60);
        }
        report("play_touch_and_frame", (System.nanoTime() - t0) / 1e3 / frames, "us");

        t0 = System.nanoTime();
        String d = MorloNative.dump();
        report("dump", (System.nanoTime() - t0) / 1e6, "ms");
        report("dump_size", d.length() / 1024.0, "KiB");
        MorloNative.shutdown();
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmHWM:")) report("peak_rss", Long.parseLong(line.replaceAll("\\D", "")) / 1024.0, "MiB");
        }
    }

    private static void report(String name, double value, String unit) {
        System.out.printf("%s %.1f %s%n", name, value, unit);
    }
}

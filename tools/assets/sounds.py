"""Synthesises every sound effect and music track, then encodes them with lame.

All randomness comes from fixed seeds, so the same tools give the same WAVs,
and lame with fixed options gives the same MP3 bytes.
"""
import os
import subprocess
import tempfile
import wave

import numpy as np

SR = 22050
LAME = ["lame", "--quiet", "-m", "m", "--cbr", "-b", "56", "--noreplaygain", "-q", "2"]


def t_axis(dur):
    return np.arange(int(SR * dur)) / SR


def env_adsr(n, a=0.005, d=0.05, s=0.6, r=0.1, hold=None):
    t = np.arange(n) / SR
    dur = n / SR
    hold = dur - r if hold is None else hold
    e = np.where(t < a, t / max(a, 1e-6), 1.0)
    e = np.where((t >= a) & (t < a + d), 1 - (1 - s) * (t - a) / max(d, 1e-6), e)
    e = np.where((t >= a + d) & (t < hold), s, e)
    e = np.where(t >= hold, s * np.clip(1 - (t - hold) / max(r, 1e-6), 0, 1), e)
    return e


def exp_decay(n, tau):
    return np.exp(-np.arange(n) / SR / tau)


def phase_of(freq):
    """Integrated phase for a frequency that may change per sample."""
    return 2 * np.pi * np.cumsum(freq) / SR


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be an array (a sweep)."""
    cutoff = np.broadcast_to(np.asarray(cutoff, float), x.shape)
    a = 1 - np.exp(-2 * np.pi * cutoff / SR)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def noise(n, seed):
    return np.random.default_rng(seed).uniform(-1, 1, n)


def marimba(freq, dur, vel=1.0):
    n = int(SR * dur)
    t = np.arange(n) / SR
    x = np.sin(2 * np.pi * freq * t) * exp_decay(n, 0.35)
    x += 0.35 * np.sin(2 * np.pi * freq * 4 * t) * exp_decay(n, 0.06)
    x += 0.12 * np.sin(2 * np.pi * freq * 10 * t) * exp_decay(n, 0.015)
    attack = np.clip(t / 0.002, 0, 1)
    return vel * x * attack


def bell(freq, dur, vel=1.0):
    n = int(SR * dur)
    t = np.arange(n) / SR
    x = np.zeros(n)
    for ratio, amp, tau in ((1, 1, 0.8), (2.76, 0.4, 0.4), (5.4, 0.2, 0.2), (8.9, 0.1, 0.1)):
        x += amp * np.sin(2 * np.pi * freq * ratio * t) * exp_decay(n, tau)
    return vel * x * np.clip(t / 0.003, 0, 1) * 0.6


def square(freq, dur, duty=0.5, vel=1.0):
    n = int(SR * dur)
    ph = (np.arange(n) * freq / SR) % 1.0
    return vel * np.where(ph < duty, 1.0, -1.0)


def mix_into(buf, x, at):
    i = int(at * SR)
    j = min(len(buf), i + len(x))
    if j > i:
        buf[i:j] += x[:j - i]


def note_freq(n):
    """MIDI note number to Hz."""
    return 440.0 * 2 ** ((n - 69) / 12)


# ---- voices: harmonics shaped by vowel formants -------------------------------

VOWELS = {"a": [(800, 1.0), (1200, 0.5), (2500, 0.2)], "i": [(300, 1.0), (2300, 0.6), (3000, 0.3)],
          "o": [(500, 1.0), (850, 0.6), (2500, 0.1)], "e": [(480, 1.0), (1900, 0.5), (2600, 0.2)],
          "u": [(320, 1.0), (800, 0.3), (2300, 0.05)]}


def voice(segments, pitch, dur, seed=0, breath=0.0, brightness=1.0):
    """segments: list of (t0, vowel) changing over time; pitch: list of (t, Hz) points."""
    n = int(SR * dur)
    t = np.arange(n) / SR
    f0 = np.interp(t, [p[0] for p in pitch], [p[1] for p in pitch])
    f0 = f0 * (1 + 0.012 * np.sin(2 * np.pi * 5.5 * t))  # a little vibrato
    # formant tracks, gliding between vowels
    times = [s[0] for s in segments]
    tracks = []
    for j in range(3):
        tracks.append((np.interp(t, times, [VOWELS[s[1]][j][0] for s in segments]),
                       np.interp(t, times, [VOWELS[s[1]][j][1] for s in segments])))
    ph = phase_of(f0)
    out = np.zeros(n)
    for k in range(1, 40):
        fk = f0 * k
        amp = np.zeros(n)
        for fc, a in tracks:
            amp += a * np.exp(-((fk - fc) / (130 * brightness + 0.1 * fc)) ** 2)
        amp *= (fk < SR / 2 - 500)
        out += amp * np.sin(k * ph) / k ** 0.3
    if breath:
        # a touch of air under the voice; the "h" itself is a separate burst before it
        out += breath * highpass(noise(n, seed), 1500) * 0.04
    return out


def speak(parts, total, seed=0):
    """parts: (start, dur, segments, pitch points relative to the part, breath)."""
    buf = np.zeros(int(SR * total))
    for i, (t0, d, segs, pitch, breath) in enumerate(parts):
        v = voice(segs, pitch, d, seed + i, breath)
        e = env_adsr(len(v), 0.02, 0.05, 0.85, min(0.12, d * 0.4))
        if breath:
            h = highpass(noise(int(SR * 0.06), seed + 50 + i), 2000) * np.linspace(0, 1, int(SR * 0.06)) * breath
            mix_into(buf, h * 0.5, max(0, t0 - 0.05))
        mix_into(buf, v * e, t0)
    return buf


# ---- effects ----------------------------------------------------------------

def fx_click():
    n = int(SR * 0.09)
    f = np.linspace(1500, 700, n)
    x = np.sin(phase_of(f)) * exp_decay(n, 0.02)
    x += 0.3 * noise(n, 1) * exp_decay(n, 0.004)
    return x


def fx_whoosh(up, dur=0.4, seed=3):
    n = int(SR * dur)
    t = np.arange(n) / SR
    cut = np.linspace(400, 4000, n) if up else np.linspace(4000, 300, n)
    x = lowpass(noise(n, seed), cut) * np.sin(np.pi * t / dur) ** 1.5 * 2.5
    tone = marimba(note_freq(84 if up else 72), dur, 0.3)
    x += tone[:n]
    return x


def fx_clear(step):
    notes = {1: [72, 79], 2: [76, 83], 3: [79, 86, 91]}[step]
    buf = np.zeros(int(SR * 0.5))
    for i, m in enumerate(notes):
        mix_into(buf, marimba(note_freq(m), 0.45, 0.8), i * 0.04)
    n = int(SR * 0.05)
    mix_into(buf, highpass(noise(n, 10 + step), 3000) * exp_decay(n, 0.01) * 0.4, 0)
    return buf


def fx_boom():
    dur = 1.0
    n = int(SR * dur)
    body = np.sin(phase_of(np.linspace(140, 35, n))) * exp_decay(n, 0.3)
    crack = lowpass(noise(n, 20), np.linspace(6000, 300, n)) * exp_decay(n, 0.18) * 2.0
    return np.tanh(1.6 * (body + crack))


def fx_cheer():
    dur = 1.4
    buf = np.zeros(int(SR * dur))
    rng = np.random.default_rng(30)
    for i in range(9):
        v = rng.choice(list("aeo"))
        p = rng.uniform(180, 420)
        t0 = rng.uniform(0, 0.2)
        d = rng.uniform(0.7, 1.1)
        x = voice([(0, v), (d, "a")], [(0, p), (d * 0.3, p * 1.3), (d, p * 1.1)], d, seed=31 + i, breath=0.3)
        mix_into(buf, x * env_adsr(len(x), 0.06, 0.1, 0.7, 0.3) * 0.25, t0)
    n = len(buf)
    buf += lowpass(noise(n, 40), 2500) * env_adsr(n, 0.05, 0.2, 0.5, 0.6) * 0.3
    # a few claps
    for k in range(14):
        c = int(SR * 0.05)
        mix_into(buf, highpass(noise(c, 60 + k), 1200) * exp_decay(c, 0.008) * 0.5, 0.1 + k * 0.08 + (k % 3) * 0.013)
    return buf


def fx_fireworks():
    dur = 1.6
    buf = np.zeros(int(SR * dur))
    n = int(SR * 0.5)
    whistle = np.sin(phase_of(np.linspace(900, 2600, n))) * np.linspace(0.1, 0.5, n)
    mix_into(buf, whistle, 0)
    mix_into(buf, fx_boom()[:int(SR * 0.6)] * 0.7, 0.5)
    rng = np.random.default_rng(70)
    for _ in range(60):
        c = int(SR * 0.01)
        at = 0.55 + rng.exponential(0.25)
        if at < dur - 0.02:
            mix_into(buf, highpass(noise(c, int(rng.integers(1 << 30))), 2500) * exp_decay(c, 0.003) * rng.uniform(0.2, 0.7), at)
    return buf


def fx_pattern():
    buf = np.zeros(int(SR * 1.0))
    for i, m in enumerate((84, 88, 91, 96)):
        mix_into(buf, bell(note_freq(m), 0.7, 0.7), i * 0.07)
    return buf


# ---- music ------------------------------------------------------------------

def drum_hat(seed):
    n = int(SR * 0.05)
    return highpass(noise(n, seed), 5000) * exp_decay(n, 0.012) * 0.25


def drum_kick():
    n = int(SR * 0.25)
    return np.sin(phase_of(np.linspace(150, 45, n))) * exp_decay(n, 0.09) * 0.9


def loop_track(bpm, bars, melody, bass, chords, seed, lead="marimba"):
    """Renders a seamless loop: whatever rings past the end wraps onto the start."""
    beat = 60.0 / bpm
    length = bars * 4 * beat
    total = int(round(SR * length))
    buf = np.zeros(total + SR * 2)
    lead_bus = np.zeros(total + SR * 2)
    for at, m, d in melody:
        x = marimba(note_freq(m), max(0.4, d * beat + 0.3), 0.55) if lead == "marimba" else \
            square(note_freq(m), d * beat * 0.9, 0.25, 0.12) * env_adsr(int(SR * d * beat * 0.9), 0.005, 0.05, 0.7, 0.05)
        mix_into(lead_bus, x, at * beat)
    for at, m, d in bass:
        n = int(SR * d * beat)
        tt = np.arange(n) / SR
        x = (np.sin(2 * np.pi * note_freq(m) * tt) + 0.3 * np.sin(4 * np.pi * note_freq(m) * tt)) * \
            env_adsr(n, 0.01, 0.1, 0.6, 0.08) * 0.45
        mix_into(buf, x, at * beat)
    for at, notes, d in chords:
        for m in notes:
            n = int(SR * d * beat)
            x = square(note_freq(m), d * beat, 0.5, 0.035) * env_adsr(n, 0.02, 0.1, 0.5, 0.1)
            mix_into(buf, lowpass(x, 1800), at * beat)
    for b in range(bars * 4):
        mix_into(buf, drum_kick() * 0.6, b * beat if b % 2 == 0 else b * beat + 10)
        mix_into(buf, drum_hat(seed + b), b * beat + beat / 2)
    out = buf[:total].copy()
    out[:len(buf) - total] += buf[total:]
    lead_out = lead_bus[:total].copy()
    lead_out[:len(lead_bus) - total] += lead_bus[total:]
    # a dotted-eighth echo on the lead; rolling wraps it round, so the loop stays seamless
    echo = lead_out.copy()
    step = int(round(SR * beat * 0.75))
    for k in (1, 2, 3):
        echo += np.roll(lead_out, step * k) * (0.32 ** k)
    return out + echo


def song_menu():
    # C major, relaxed: I - vi - IV - V twice
    prog = [(60, [64, 67, 72]), (57, [64, 69, 72]), (53, [65, 69, 72]), (55, [67, 71, 74])] * 2
    bass, chords, melody = [], [], []
    for bar, (root, ch) in enumerate(prog):
        b0 = bar * 4
        bass += [(b0, root - 12, 1.5), (b0 + 2, root - 12, 1), (b0 + 3, root - 5, 1)]
        chords += [(b0 + 1, ch, 0.5), (b0 + 3, ch, 0.5)]
    phrase = [76, 79, 81, 79, 76, 74, 72, 74, 76, 76, 74, 72, 69, 71, 72, 74,
              72, 74, 76, 77, 79, 77, 76, 74, 72, 74, 76, 74, 72, 71, 72, 72]
    for i, m in enumerate(phrase):
        melody.append((i, m, 1))
    return loop_track(120, 8, melody, bass, chords, 100)


def song_play():
    # brighter and quicker, with a square lead
    prog = [(62, [65, 69, 74]), (60, [64, 67, 72]), (58, [62, 65, 70]), (60, [64, 67, 72])] * 2
    bass, chords, melody = [], [], []
    for bar, (root, ch) in enumerate(prog):
        b0 = bar * 4
        for k in range(4):
            bass.append((b0 + k, root - 12 + (7 if k % 2 else 0), 0.9))
        chords += [(b0 + 0.5, ch, 0.4), (b0 + 1.5, ch, 0.4), (b0 + 2.5, ch, 0.4), (b0 + 3.5, ch, 0.4)]
    riff = [74, 77, 81, 77, 79, 76, 72, 76, 70, 74, 77, 74, 72, 76, 79, 84]
    for i in range(64):
        if i % 8 in (3, 7):
            continue
        melody.append((i * 0.5, riff[i % 16] + (0 if i < 32 else 2 if riff[i % 16] % 12 in (0, 5) else 0), 0.5))
    return loop_track(140, 8, melody, bass, chords, 200, lead="square") * 0.9


def jingle(notes, dur, tempo=0.16, lead=marimba):
    buf = np.zeros(int(SR * dur))
    for i, (m, hold) in enumerate(notes):
        mix_into(buf, lead(note_freq(m), 0.8 + hold), i * tempo)
    return buf


def song_win():
    buf = jingle([(72, 0), (76, 0), (79, 0), (84, 0.4)], 2.6, 0.14)
    for m in (60, 64, 67, 72):
        mix_into(buf, bell(note_freq(m), 1.8, 0.5), 0.56)
    mix_into(buf, fx_pattern() * 0.4, 0.6)
    return buf


def song_lose():
    buf = np.zeros(int(SR * 2.8))
    for i, m in enumerate((67, 66, 65, 64)):
        d = 0.5 if i < 3 else 1.4
        n = int(SR * d)
        tt = np.arange(n) / SR
        f = note_freq(m) * (1 + (0.02 * np.sin(2 * np.pi * 5 * tt) if i == 3 else 0))
        x = lowpass(square(1, d) * 0 + np.sign(np.sin(phase_of(np.full(n, f)))) * 0.25, 1200)
        x *= env_adsr(n, 0.02, 0.1, 0.8, 0.2)
        mix_into(buf, x, i * 0.45)
    return buf


# ---- voices used by the game --------------------------------------------------

def voices():
    v = {}
    v["voice_hi"] = speak([(0.05, 0.32, [(0, "a"), (0.32, "i")], [(0, 300), (0.32, 380)], 0.6)], 0.45, 1)
    v["voice_hi2"] = speak([(0.05, 0.3, [(0, "a"), (0.3, "i")], [(0, 420), (0.3, 520)], 0.6)], 0.42, 2)
    v["voice_yo"] = speak([(0.02, 0.34, [(0, "i"), (0.1, "o"), (0.34, "o")], [(0, 360), (0.34, 300)], 0)], 0.42, 3)
    v["voice_ho"] = speak([(0.05, 0.36, [(0, "o"), (0.36, "u")], [(0, 320), (0.36, 240)], 0.7)], 0.48, 4)
    v["voice_challenge"] = speak([(0.02, 0.18, [(0, "i"), (0.18, "a")], [(0, 330), (0.18, 380)], 0),
                                  (0.26, 0.4, [(0, "a"), (0.4, "a")], [(0, 440), (0.2, 520), (0.4, 480)], 0.7)], 0.75, 5)
    v["voice_commend_1"] = speak([(0.02, 0.45, [(0, "u"), (0.2, "a"), (0.45, "o")], [(0, 300), (0.2, 460), (0.45, 380)], 0)], 0.55, 6)
    v["voice_commend_2"] = speak([(0.02, 0.2, [(0, "i"), (0.2, "e")], [(0, 380), (0.2, 420)], 0),
                                  (0.26, 0.38, [(0, "a"), (0.38, "a")], [(0, 480), (0.38, 420)], 0)], 0.72, 7)
    v["voice_commend_3"] = speak([(0.02, 0.22, [(0, "u"), (0.22, "u")], [(0, 300), (0.22, 340)], 0),
                                  (0.27, 0.4, [(0, "a"), (0.4, "o")], [(0, 420), (0.4, 350)], 0.5)], 0.75, 8)
    v["voice_commend_4"] = speak([(0.02, 0.5, [(0, "e"), (0.25, "a"), (0.5, "i")], [(0, 400), (0.25, 520), (0.5, 600)], 0)], 0.6, 9)
    v["voice_lose"] = speak([(0.02, 0.3, [(0, "o"), (0.3, "o")], [(0, 300), (0.3, 260)], 0),
                             (0.38, 0.5, [(0, "o"), (0.5, "u")], [(0, 260), (0.5, 180)], 0)], 0.95, 10)
    v["voice_revive"] = speak([(0.02, 0.45, [(0, "e"), (0.2, "a"), (0.45, "i")], [(0, 300), (0.45, 480)], 0)], 0.55, 11)
    v["voice_tribble"] = speak([(0.02 + i * 0.2, 0.17, [(0, "i"), (0.17, "e")], [(0, 360 + 60 * i), (0.17, 400 + 60 * i)], 0)
                                for i in range(3)], 0.7, 12)
    v["voice_item1"] = speak([(0.04, 0.22, [(0, "a"), (0.22, "u")], [(0, 340), (0.22, 300)], 0.8)], 0.32, 13)
    v["voice_item2"] = speak([(0.02, 0.35, [(0, "i"), (0.35, "u")], [(0, 420), (0.35, 360)], 0.4)], 0.42, 14)
    v["voice_item3"] = speak([(0.02, 0.2, [(0, "u"), (0.2, "a")], [(0, 260), (0.2, 320)], 0),
                              (0.25, 0.3, [(0, "a"), (0.3, "a")], [(0, 420), (0.3, 380)], 0.6)], 0.62, 15)
    v["voice_win"] = speak([(0.02, 0.6, [(0, "e"), (0.2, "a"), (0.6, "a")], [(0, 400), (0.25, 560), (0.6, 500)], 0.4)], 0.72, 16)
    return v


def normalise(x, peak=0.85, fade_ms=8, loop=False):
    x = np.asarray(x, float)
    m = np.max(np.abs(x)) or 1.0
    x = x / m * peak
    if not loop:
        f = int(SR * fade_ms / 1000)
        x[-f:] *= np.linspace(1, 0, f)
    return x


def write_wav(path, x):
    data = (np.clip(x, -1, 1) * 32000).astype("<i2").tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(data)


def encode(x, out_path):
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, x)
        subprocess.run(LAME + [wav, out_path], check=True)


def build(root):
    effects = {"click_btn": fx_click(), "show_window": fx_whoosh(True), "ui_close": fx_whoosh(False, 0.35, 4),
               "clear_1": fx_clear(1), "clear_2": fx_clear(2), "clear_3": fx_clear(3), "boom": fx_boom(),
               "cheer": fx_cheer(), "fireworks": fx_fireworks(), "getPattern": fx_pattern()}
    effects.update(voices())
    for name, x in sorted(effects.items()):
        # booms are dense: a lower peak keeps the encoded file from clipping
        encode(normalise(x, 0.7 if name in ("boom", "fireworks") else 0.85), os.path.join(root, "sound", name + ".mp3"))
    music = {"bg_main_music": (song_menu(), True), "bg_fight_music": (song_play(), True),
             "win": (song_win(), False), "lose": (song_lose(), False)}
    # the square-wave lose tune is loud for its peak, so it gets a lower one
    peaks = {"lose": 0.4}
    for name, (x, loop) in music.items():
        encode(normalise(x, peaks.get(name, 0.8), loop=loop), os.path.join(root, "sound", name + ".mp3"))

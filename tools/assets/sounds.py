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
LAME = ["lame", "--quiet", "-m", "m", "--cbr", "--noreplaygain", "-q", "2"]
EFFECT_KBPS = 56
# the minute-long loops at a lower rate keep the sound folder small
MUSIC_KBPS = 48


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


def release(n, ms=30):
    """1 until the last `ms`, then a raised-cosine fall to 0: a note cut to its length ends softly."""
    r = min(n, int(SR * ms / 1000))
    e = np.ones(n)
    if r:
        e[-r:] = 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, r))
    return e


def marimba(freq, dur, vel=1.0):
    n = int(SR * dur)
    t = np.arange(n) / SR
    x = np.sin(2 * np.pi * freq * t) * exp_decay(n, 0.35)
    x += 0.35 * np.sin(2 * np.pi * freq * 4 * t) * exp_decay(n, 0.06)
    x += 0.12 * np.sin(2 * np.pi * freq * 10 * t) * exp_decay(n, 0.015)
    attack = np.clip(t / 0.002, 0, 1)
    return vel * x * attack * release(n)


def bell(freq, dur, vel=1.0):
    n = int(SR * dur)
    t = np.arange(n) / SR
    x = np.zeros(n)
    for ratio, amp, tau in ((1, 1, 0.8), (2.76, 0.4, 0.4), (5.4, 0.2, 0.2), (8.9, 0.1, 0.1)):
        x += amp * np.sin(2 * np.pi * freq * ratio * t) * exp_decay(n, tau)
    return vel * x * np.clip(t / 0.003, 0, 1) * 0.6 * release(n)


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
    burst = fx_boom()[:int(SR * 0.6)]
    mix_into(buf, burst * release(len(burst), 120) * 0.7, 0.5)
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
    return seam(out + echo)


SEAM_MS = 30


def seam(x):
    """Both ends of a loop meet at silence with the same slope: an MP3 decoder puts its own
    silence before the first frame, so a loop that began or ended loud would click there."""
    n = int(SR * SEAM_MS / 1000)
    x = x.copy()
    ramp = 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, n))
    x[:n] *= ramp
    x[-n:] *= ramp[::-1]
    return x


def phrase(rng, chord_tones, beats, step, low, high, rest_every=0):
    """A melody over one bar's chord: chord tones on the strong steps, neighbours between."""
    out, n, t = [], int(beats / step), 0.0
    pool = sorted({m + 12 * k for m in chord_tones for k in (-1, 0, 1) if low <= m + 12 * k <= high})
    cur = pool[len(pool) // 2]
    for i in range(n):
        if rest_every and i % rest_every == rest_every - 1:
            continue
        if i % 2 == 0:
            cur = min(pool, key=lambda m: abs(m - cur) + (0 if m != cur else 3) + rng.uniform(0, 4))
            out.append((t + i * step, cur, step))
        else:
            out.append((t + i * step, cur + int(rng.choice([-2, -1, 2, 0])), step))
    return out


def arrange(bars, seed, step, low, high, rest_every, bass_pattern, chord_hits):
    """Bass, chords and a lead for a list of (root, chord notes, section letter) bars.

    Each section letter gets its own melody, varied a little when it comes back, so
    the minute-long loop has a shape (verse, chorus, bridge) instead of one phrase
    repeating."""
    melodies, bass, chords, melody = {}, [], [], []
    rng = np.random.default_rng(seed)
    for bar, (root, ch, sec) in enumerate(bars):
        b0 = bar * 4
        bass += [(b0 + at, root - 12 + off, d) for at, off, d in bass_pattern]
        chords += [(b0 + at, ch, d) for at, d in chord_hits]
        key = (sec, bar % 4)
        if key not in melodies:
            melodies[key] = phrase(rng, ch, 4, step, low, high, rest_every)
        else:  # the return of a section: same shape, a note or two changed
            melodies[key] = [(t, m + (int(rng.choice([0, 0, 0, 2, -1])) if i % 3 == 1 else 0), d)
                             for i, (t, m, d) in enumerate(melodies[key])]
        last_bar = bar == len(bars) - 1
        for t, m, d in melodies[key]:
            if last_bar and t >= 2:  # the loop breathes out before it starts again
                continue
            melody.append((b0 + t, m, d))
        if last_bar:
            melody.append((b0 + 2, ch[0] + 12, 2))
    return melody, bass, chords


def song_menu():
    # C major, relaxed, 120 bpm: 32 bars (64 s) in the shape A A B A C A B A
    I, vi, IV, V, ii, iii = (60, [64, 67, 72]), (57, [64, 69, 72]), (53, [65, 69, 72]), (55, [67, 71, 74]), \
        (50, [65, 69, 74]), (52, [64, 67, 71])
    sections = {"A": [I, vi, IV, V], "B": [IV, V, iii, vi], "C": [ii, V, I, IV]}
    bars = [(r, c, sec) for sec in "AABACABA" for r, c in sections[sec]]
    melody, bass, chords = arrange(bars, 101, 1, 67, 88, 0, [(0, 0, 1.5), (2, 0, 1), (3, 7, 1)],
                                   [(1, 0.5), (3, 0.5)])
    return loop_track(120, len(bars), melody, bass, chords, 100)


def song_play():
    # D minor-ish and quicker, 140 bpm with a square lead: 36 bars (about 62 s), A A B A C B A A B
    i, VII, VI, v, III, iv = (62, [65, 69, 74]), (60, [64, 67, 72]), (58, [62, 65, 70]), (57, [64, 69, 72]), \
        (53, [65, 69, 72]), (55, [67, 70, 74])
    sections = {"A": [i, VII, VI, VII], "B": [VI, VII, v, i], "C": [iv, III, VI, v]}
    bars = [(r, c, sec) for sec in "AABACBAAB" for r, c in sections[sec]]
    melody, bass, chords = arrange(bars, 202, 0.5, 69, 88, 4, [(k, 7 if k % 2 else 0, 0.9) for k in range(4)],
                                   [(0.5, 0.4), (1.5, 0.4), (2.5, 0.4), (3.5, 0.4)])
    return loop_track(140, len(bars), melody, bass, chords, 200, lead="square") * 0.9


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

# What the mascot says, in pinyin for the Mandarin voice: (file, pinyin, words, espeak pitch 0..99, speed wpm).
# The commendations follow the praise words they go with (voice_commend_1 is "酷", 2 "超牛", 3 "碉堡了", 4 "赞").
VOICE_LINES = [
    ("voice_hi", "hai1", "嗨", 80, 150),
    ("voice_hi2", "ni3 hao3", "你好", 85, 170),
    ("voice_yo", "yo1", "哟", 85, 150),
    ("voice_ho", "hao3", "好", 75, 150),
    ("voice_challenge", "tiao3 zhan4", "挑战", 70, 170),
    ("voice_commend_1", "ku4", "酷", 80, 150),
    ("voice_commend_2", "chao1 niu2", "超牛", 85, 165),
    ("voice_commend_3", "diao1 bao3 le5", "碉堡了", 85, 175),
    ("voice_commend_4", "zan4", "赞", 80, 150),
    ("voice_lose", "ai1 ya1", "哎呀", 55, 120),
    ("voice_revive", "fu4 huo2 ba5", "复活吧", 75, 165),
    ("voice_tribble", "san1 bei4", "三倍", 85, 160),
    ("voice_item1", "chui2 zi5", "锤子", 80, 170),
    ("voice_item2", "shua1 zi5", "刷子", 80, 170),
    ("voice_item3", "zha4 dan4", "炸弹", 75, 170),
    ("voice_win", "sheng4 li4", "胜利", 85, 150),
]
ESPEAK = ["espeak-ng", "-v", "cmn-latn-pinyin", "-a", "150", "-g", "2"]
# Played back faster than spoken: a higher, quicker, childlike voice for the mascot.
VOICE_SHIFT = 1.22


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float) / 32768
    return x, rate


def spoken(pinyin, pitch, speed):
    """The words spoken by espeak-ng (deterministic), shifted up and trimmed to the voice."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "v.wav")
        subprocess.run(ESPEAK + ["-p", str(pitch), "-s", str(speed), "-w", wav, pinyin], check=True)
        x, rate = read_wav(wav)
    # resample to our rate and shift up in one step
    n = int(len(x) * SR / rate / VOICE_SHIFT)
    x = np.interp(np.arange(n) * rate * VOICE_SHIFT / SR, np.arange(len(x)), x)
    # trim the silence espeak puts around the words, keep a breath of it
    loud = np.nonzero(np.abs(x) > 0.02 * np.max(np.abs(x)))[0]
    x = x[max(0, loud[0] - int(0.01 * SR)):loud[-1] + int(0.06 * SR)]
    # a little brightness and body: a soft high shelf, and a short room echo
    x = x + 0.25 * highpass(x, 2500)
    room = np.zeros(len(x) + int(0.09 * SR))
    room[:len(x)] += x
    room[int(0.045 * SR):int(0.045 * SR) + len(x)] += 0.18 * x
    room[int(0.09 * SR):] += 0.08 * x
    return room


def voices():
    return {name: spoken(pinyin, pitch, speed) for name, pinyin, _words, pitch, speed in VOICE_LINES}


def fade_edges(x, fade_in_ms=3, fade_out_ms=40):
    """A short rise and a raised-cosine fade at the end, so no effect starts or stops with a click."""
    x = np.asarray(x, float).copy()
    i, o = int(SR * fade_in_ms / 1000), int(SR * fade_out_ms / 1000)
    x[:i] *= np.linspace(0, 1, i)
    x[-o:] *= 0.5 + 0.5 * np.cos(np.linspace(0, np.pi, o))
    return x


def normalise(x, peak=0.85, loop=False):
    x = np.asarray(x, float)
    m = np.max(np.abs(x)) or 1.0
    x = x / m * peak
    return x if loop else fade_edges(x)


def write_wav(path, x):
    data = (np.clip(x, -1, 1) * 32000).astype("<i2").tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(data)


def encode(x, out_path, kbps=EFFECT_KBPS):
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, x)
        subprocess.run(LAME + ["-b", str(kbps), wav, out_path], check=True)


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
        encode(normalise(x, peaks.get(name, 0.8), loop=loop), os.path.join(root, "sound", name + ".mp3"),
               MUSIC_KBPS if loop else EFFECT_KBPS)

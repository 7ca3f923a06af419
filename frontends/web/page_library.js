// What the web front end asks of the page: the local-storage medium of the
// store, sound through Web Audio, the canvas's place and the page's notice
// line. Linked with --js-library; the C++ side declares these extern "C".

mergeInto(LibraryManager.library, {
  // --- text in and out -------------------------------------------------------
  // Hands a JS string to C++ in memory the caller frees.
  $morloText: function (s) {
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
  },
  $morloText__deps: ['malloc'],

  // --- local storage -----------------------------------------------------------
  // Each returns 0 on success, or the reason as a string to free. A read
  // hands the value through out[0] (0 when the key is absent) with its
  // length in bytes in out[1], so a NUL inside it is kept.
  morlo_storage_get__deps: ['$morloText'],
  morlo_storage_get: function (keyPtr, outPtr) {
    HEAPU32[outPtr >> 2] = 0;
    HEAPU32[(outPtr >> 2) + 1] = 0;
    try {
      var v = window.localStorage.getItem(UTF8ToString(keyPtr));
      if (v !== null) {
        HEAPU32[outPtr >> 2] = morloText(v);
        HEAPU32[(outPtr >> 2) + 1] = lengthBytesUTF8(v);
      }
      return 0;
    } catch (e) {
      return morloText(String(e && e.message || e));
    }
  },
  morlo_storage_set__deps: ['$morloText'],
  morlo_storage_set: function (keyPtr, valuePtr) {
    try {
      window.localStorage.setItem(UTF8ToString(keyPtr), UTF8ToString(valuePtr));
      return 0;
    } catch (e) {
      return morloText(String(e && e.message || e));
    }
  },
  // Copies the value of one key to another, then removes the first; a
  // failure midway leaves the value where it was.
  morlo_storage_move__deps: ['$morloText'],
  morlo_storage_move: function (fromPtr, toPtr) {
    try {
      var from = UTF8ToString(fromPtr);
      var v = window.localStorage.getItem(from);
      if (v === null) return morloText('it is gone');
      window.localStorage.setItem(UTF8ToString(toPtr), v);
      window.localStorage.removeItem(from);
      return 0;
    } catch (e) {
      return morloText(String(e && e.message || e));
    }
  },

  // --- the page ------------------------------------------------------------------
  morlo_page_query__deps: ['$morloText'],
  morlo_page_query: function () {
    return morloText(window.location.search || '');
  },
  morlo_page_viewport: function (out) {
    // The layout viewport: what position:fixed boxes are sized against.
    var el = document.documentElement;
    HEAPF64[out >> 3] = el.clientWidth || window.innerWidth || 1;
    HEAPF64[(out >> 3) + 1] = el.clientHeight || window.innerHeight || 1;
    HEAPF64[(out >> 3) + 2] = window.devicePixelRatio || 1;
  },
  morlo_page_place_canvas: function (x, y, w, h, pw, ph) {
    var c = document.getElementById('canvas');
    if (!c) return;
    var s = c.style;
    s.left = x + 'px';
    s.top = y + 'px';
    s.width = w + 'px';
    s.height = h + 'px';
    if (c.width !== pw) c.width = pw;
    if (c.height !== ph) c.height = ph;
  },
  morlo_page_notice: function (textPtr) {
    var line = UTF8ToString(textPtr);
    var el = document.getElementById('notice');
    if (el) {
      el.textContent = line;
      el.hidden = line.length === 0;
    }
    if (line) console.warn('morlo: ' + line);
  },
  morlo_page_ready: function () {
    if (window.morlo) window.morlo.firstFrameMs = performance.now();
    document.documentElement.setAttribute('data-morlo', 'ready');
  },

  // --- sound --------------------------------------------------------------------
  // One context with a gain for the music and one for the effects. Decoding
  // is asynchronous: a sound asked for before its bytes are decoded starts
  // when they are, unless it was stopped meanwhile. Browsers keep a new
  // context suspended until the player touches the page; the first touch,
  // click or key resumes it, and what was started before plays from then.
  $morloAudio: {
    ctx: null,
    musicGain: null,
    effectsGain: null,
    buffers: {},   // name -> {buffer, waiting: [fn]} or {failed: true}
    music: null,   // {name, source, loop, ended, wanted}
    effects: {},   // id -> {source, wanted}
    unlock: function () {
      var a = morloAudio;
      if (a.ctx && a.ctx.state === 'suspended') a.ctx.resume();
    },
    decode: function (name, bytes, then) {
      var a = morloAudio;
      var entry = a.buffers[name];
      if (entry) {
        if (entry.buffer) then(entry.buffer);
        else if (!entry.failed) entry.waiting.push(then);
        return;
      }
      entry = a.buffers[name] = {buffer: null, waiting: [then], failed: false};
      var copy = bytes.slice().buffer;
      a.ctx.decodeAudioData(copy, function (buffer) {
        entry.buffer = buffer;
        var w = entry.waiting;
        entry.waiting = [];
        w.forEach(function (fn) { fn(buffer); });
      }, function () {
        entry.failed = true;
        entry.waiting = [];
        console.warn('morlo: sound ' + name + ' cannot be decoded');
      });
    },
  },

  morlo_audio_open__deps: ['$morloAudio'],
  morlo_audio_open: function () {
    var a = morloAudio;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    try {
      a.ctx = new Ctx();
    } catch (e) {
      return 0;
    }
    a.musicGain = a.ctx.createGain();
    a.effectsGain = a.ctx.createGain();
    a.musicGain.connect(a.ctx.destination);
    a.effectsGain.connect(a.ctx.destination);
    ['touchend', 'mousedown', 'keydown', 'pointerup'].forEach(function (t) {
      window.addEventListener(t, a.unlock, true);
    });
    return 1;
  },
  morlo_audio_close__deps: ['$morloAudio'],
  morlo_audio_close: function () {
    var a = morloAudio;
    if (a.ctx) a.ctx.close();
    a.ctx = null;
    a.buffers = {};
    a.music = null;
    a.effects = {};
  },
  morlo_audio_state__deps: ['$morloAudio', '$morloText'],
  morlo_audio_state: function () {
    // For the page's own checks: {"context", "music", "musicPlaying", "effects"}.
    var a = morloAudio;
    var playing = 0;
    for (var id in a.effects) if (a.effects[id].source) ++playing;
    return morloText(JSON.stringify({
      context: a.ctx ? a.ctx.state : 'none',
      music: a.music ? a.music.name : '',
      musicPlaying: !!(a.music && a.music.source && !a.music.ended),
      effects: playing,
    }));
  },
  morlo_audio_load__deps: ['$morloAudio'],
  morlo_audio_load: function (namePtr, bytesPtr, length) {
    var a = morloAudio;
    if (!a.ctx) return;
    a.decode(UTF8ToString(namePtr), HEAPU8.subarray(bytesPtr, bytesPtr + length), function () {});
  },
  morlo_audio_unload__deps: ['$morloAudio'],
  morlo_audio_unload: function (namePtr) {
    delete morloAudio.buffers[UTF8ToString(namePtr)];
  },
  morlo_audio_play_music__deps: ['$morloAudio'],
  morlo_audio_play_music: function (namePtr, bytesPtr, length, loop) {
    var a = morloAudio;
    if (!a.ctx) return;
    if (a.music && a.music.source) a.music.source.stop();
    var m = a.music = {name: UTF8ToString(namePtr), source: null, loop: !!loop, ended: false, wanted: true};
    a.decode(m.name, HEAPU8.subarray(bytesPtr, bytesPtr + length), function (buffer) {
      if (!m.wanted || a.music !== m) return;
      var src = a.ctx.createBufferSource();
      src.buffer = buffer;
      src.loop = m.loop;
      src.connect(a.musicGain);
      src.onended = function () { m.ended = true; };
      m.source = src;
      src.start();
    });
  },
  morlo_audio_stop_music__deps: ['$morloAudio'],
  morlo_audio_stop_music: function () {
    var a = morloAudio;
    if (!a.music) return;
    a.music.wanted = false;
    a.music.ended = true;
    if (a.music.source) a.music.source.stop();
  },
  morlo_audio_music_playing__deps: ['$morloAudio'],
  morlo_audio_music_playing: function () {
    var m = morloAudio.music;
    // Waiting for its bytes to decode counts as playing: it is about to.
    return m && m.wanted && !m.ended ? 1 : 0;
  },
  morlo_audio_music_volume__deps: ['$morloAudio'],
  morlo_audio_music_volume: function (v) {
    if (morloAudio.musicGain) morloAudio.musicGain.gain.value = v;
  },
  morlo_audio_effects_volume__deps: ['$morloAudio'],
  morlo_audio_effects_volume: function (v) {
    if (morloAudio.effectsGain) morloAudio.effectsGain.gain.value = v;
  },
  morlo_audio_play_effect__deps: ['$morloAudio'],
  morlo_audio_play_effect: function (id, namePtr, bytesPtr, length, loop, pitch, pan, gain) {
    var a = morloAudio;
    if (!a.ctx) return;
    var e = a.effects[id] = {source: null, wanted: true};
    a.decode(UTF8ToString(namePtr), HEAPU8.subarray(bytesPtr, bytesPtr + length), function (buffer) {
      if (!e.wanted) return;
      var src = a.ctx.createBufferSource();
      src.buffer = buffer;
      src.loop = !!loop;
      src.playbackRate.value = pitch;
      var g = a.ctx.createGain();
      g.gain.value = gain;
      var node = g;
      if (pan !== 0 && a.ctx.createStereoPanner) {
        var p = a.ctx.createStereoPanner();
        p.pan.value = pan;
        g.connect(p);
        node = p;
      }
      src.connect(g);
      node.connect(a.effectsGain);
      src.onended = function () {
        if (a.effects[id] === e) delete a.effects[id];
      };
      e.source = src;
      src.start();
    });
  },
  morlo_audio_stop_effect__deps: ['$morloAudio'],
  morlo_audio_stop_effect: function (id) {
    var e = morloAudio.effects[id];
    if (!e) return;
    e.wanted = false;
    if (e.source) e.source.stop();
    delete morloAudio.effects[id];
  },
  morlo_audio_stop_all__deps: ['$morloAudio'],
  morlo_audio_stop_all: function () {
    var fx = morloAudio.effects;
    for (var id in fx) {
      fx[id].wanted = false;
      if (fx[id].source) fx[id].source.stop();
    }
    morloAudio.effects = {};
  },
});

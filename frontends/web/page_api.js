// window.morlo: reads the running game for tests and scripts. Input goes
// through the browser's own events, never through here.
//   dump()          the headless driver's dump, as JSON text (null before start)
//   locate(path)    {x, y}: the page point (CSS pixels) of the centre of the
//                   node `press PATH` would tap, or null
//   toPage(x, y)    {x, y}: the page point of a design point, as `tap X Y` takes it
//   sound()         {context, music, musicPlaying, effects}: the Web Audio side
//   frameCosts()    {drawn, costs}: frames drawn so far and the ms of work of
//                   the last ones (up to 240), oldest first
//   firstFrameMs    ms from navigation to the first drawn frame (null before)
(function () {
  function text(ptr) { return ptr ? UTF8ToString(ptr) : 'null'; }
  function withString(s, fn) {
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    try {
      return fn(p);
    } finally {
      _free(p);
    }
  }
  function ready() { return runtimeInitialized; }
  window.morlo = {
    dump: function () {
      if (!ready()) return null;
      var t = text(_morlo_dump());
      return t === 'null' ? null : t;
    },
    locate: function (path) {
      if (!ready()) return null;
      return JSON.parse(withString(String(path), function (p) { return text(_morlo_locate(p)); }));
    },
    toPage: function (x, y) {
      if (!ready()) return null;
      return JSON.parse(text(_morlo_to_page(Number(x), Number(y))));
    },
    firstFrameMs: null,
    frameCosts: function () {
      if (!ready()) return null;
      return JSON.parse(text(_morlo_frame_costs()));
    },
    sound: function () {
      if (!ready()) return null;
      var p = _morlo_sound();
      var t = text(p);
      _free(p);
      return JSON.parse(t);
    },
  };
})();

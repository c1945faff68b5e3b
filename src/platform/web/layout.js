// Where things go on the page: the stage the picture is shown in, the
// on-screen controls (groups, from brixelTouch), the page's hint over the
// picture and the line at the bottom. The picture's scaling is the game's
// (brixel_fit, brixel_fit_view); the page only says how much room there is.
// game() is the running game's module or null; views are the canvases:
// the whole picture or the player's own part, the heading, the other part.
//
// On a phone played by touch, the screens whose game names parts of the
// picture (brixelPage.screen) show those parts on their own: the player's
// own area (or the menu's entries) as large as the screen allows, across
// its width held upright and its height held sideways, and the other
// player's area (or the demonstration) in view beside, above the controls
// or over an empty part of the player's own, smaller. Everything else, and
// every larger screen, shows the whole picture.
function brixelLayout(groups, views, game) {
  var stage = document.getElementById("stage");
  var bar = document.getElementById("bar");
  var hint = document.getElementById("hint");
  var ratio = 1; // device pixels per CSS pixel of the last layout
  var sides = 1; // sides the current screen's pads play
  var touchSeen = matchMedia("(pointer: coarse)").matches;
  var setsShown = 0;
  var Whole = [0, 0, 639, 479];
  // The current screen, as the game said (brixelPage.screen).
  var screen = { kind: 0, own: null, heading: null, other: null, room: null, digits: "" };
  // Each view's part of the picture and its place on the stage, in CSS
  // pixels; null for a view not shown.
  var placed = [null, null, null];
  var Kinds = { menu: 1, difficulty: 2, results: 6, page: 7 };
  var paused = false;
  // A phone's shorter side is below this many CSS pixels; a tablet's is not.
  var PhoneSide = 600;
  // CSS pixels a picture pixel the own part keeps at least when it gives
  // room to the other.
  var MinOwn = 1.25;

  function box(element, x, y, w, h) {
    var s = element.style;
    s.left = x + "px";
    s.top = y + "px";
    if (w !== undefined) {
      s.width = w + "px";
      s.height = h + "px";
    }
  }

  // Puts groups of controls side by side in a region, or one above the
  // other when they do not fit across, centred either way.
  function arrange(list, x, y, w, h, gap) {
    var across = gap,
      down = gap,
      tallest = 0,
      widest = 0;
    list.forEach(function (g) {
      across += g.offsetWidth + gap;
      tallest = Math.max(tallest, g.offsetHeight);
      down += g.offsetHeight + gap;
      widest = Math.max(widest, g.offsetWidth);
    });
    var row = across <= w;
    var at = row ? x + (w - across) / 2 + gap : y + (h - down) / 2 + gap;
    list.forEach(function (g) {
      if (row) {
        box(g, Math.round(at), Math.round(y + (h - g.offsetHeight) / 2));
        at += g.offsetWidth + gap;
      } else {
        box(g, Math.round(x + (w - g.offsetWidth) / 2), Math.round(at));
        at += g.offsetHeight + gap;
      }
    });
  }

  // Device pixels: the stage's edges fall on whole device pixels, so that
  // the picture the game paints for it is shown pixel for pixel.
  function snap(v) {
    return Math.round(v * ratio) / ratio;
  }

  // The line at the bottom, width wide from the left; aside, its parts go
  // one above the other. Returns its height.
  function placeBar(width, aside, vh) {
    bar.className = aside ? "aside" : "";
    bar.style.width = width + "px";
    bar.style.left = "0px";
    bar.style.top = vh - bar.offsetHeight + "px";
    return bar.offsetHeight;
  }

  function wide(p) {
    return p[2] - p[0] + 1;
  }
  function high(p) {
    return p[3] - p[1] + 1;
  }

  // The largest scale, in CSS pixels a picture pixel, at which part fits
  // w x h; 0 when there is no room.
  function fitting(p, w, h) {
    return Math.max(0, Math.min(w / wide(p), h / high(p)));
  }

  // View i shows part p from (x, y) of the stage at scale s; over: laid
  // over the own part.
  function view(i, p, x, y, s, over) {
    placed[i] = { part: p, x: snap(x), y: snap(y), s: s, over: !!over };
  }

  // Upright: the own part across the top (the heading above it), the
  // controls at the bottom, and the other part where it is largest: in the
  // strip between, between the two groups of controls, or over the room
  // the own part leaves empty. The own part gives a little of its size
  // (not below MinOwn) where that keeps the other from being tiny.
  function portraitParts(vw, vh, barH, gap) {
    var dpad = groups[0],
      acts = groups[1];
    var controlsH = Math.max(dpad.offsetHeight, acts.offsetHeight);
    var top = vh - barH - controlsH - gap; // where the controls begin
    var head = screen.heading;
    var own = screen.own;
    var other = screen.other;
    var room = screen.room;
    var across = Math.max(wide(own), head ? wide(head) : 0);
    var down = high(own) + (head ? high(head) : 0);
    var between = other ? fitting(other, vw - dpad.offsetWidth - acts.offsetWidth - 4 * gap, controlsH) : 0;
    var s = Math.min(vw / across, (top - gap) / down);
    var strip = function (s) {
      return other ? fitting(other, vw, top - down * s - 2 * gap) : 0;
    };
    var over = function (s) {
      return other && room ? fitting(other, wide(room) * s, high(room) * s) : 0;
    };
    var best = function (s) {
      return Math.max(strip(s), between, over(s));
    };
    while (other && s > MinOwn && best(s) < 0.35 * s) {
      s = Math.max(MinOwn, s - 0.01);
    }
    var inStrip = other && strip(s) === best(s);
    // Spare room goes above and below the own part, not between it and the
    // other in the strip.
    var y = inStrip ? gap / 2 : Math.max(0, (top - down * s) / 2);
    if (head) {
      view(1, head, (vw - wide(head) * s) / 2, y, s);
      y += high(head) * s;
    }
    view(0, own, (vw - wide(own) * s) / 2, y, s);
    y += high(own) * s;
    var inGap = false;
    if (other) {
      var o = best(s);
      if (o === over(s)) {
        var rx = placed[0].x + (room[0] - own[0]) * s,
          ry = placed[0].y + (room[1] - own[1]) * s;
        view(2, other, rx + (wide(room) * s - wide(other) * o) / 2, ry + (high(room) * s - high(other) * o) / 2, o, true);
      } else if (inStrip) {
        view(2, other, (vw - wide(other) * o) / 2, y + (top - y - high(other) * o) / 2, o);
      } else {
        // Amid the free width between the two groups, which differ in width.
        inGap = true;
        var free = vw - 2 * gap - dpad.offsetWidth - acts.offsetWidth;
        view(2, other, gap + dpad.offsetWidth + (free - wide(other) * o) / 2, top + (controlsH - high(other) * o) / 2, o);
      }
    }
    if (inGap) {
      box(dpad, gap, Math.round(top + (controlsH - dpad.offsetHeight) / 2));
      box(acts, vw - gap - acts.offsetWidth, Math.round(top + (controlsH - acts.offsetHeight) / 2));
    } else {
      arrange([dpad], 0, top, vw / 2, controlsH, gap);
      arrange([acts], vw / 2, top, vw / 2, controlsH, gap);
    }
    // The stage reaches down to the controls' row when the other is in it.
    return [0, 0, vw, inGap ? top + controlsH : top];
  }

  // Sideways: the controls at both sides, the own part between them as
  // high as the screen, the other beside it as large as the rest allows.
  function landscapeParts(vw, vh, column, gap) {
    var head = screen.heading;
    var own = screen.own;
    var other = screen.other;
    var across = Math.max(wide(own), head ? wide(head) : 0);
    var down = high(own) + (head ? high(head) : 0);
    var room = vw - 2 * column;
    // The other keeps at least about half the own part's scale.
    var s = Math.min(vh / down, (room - (other ? gap : 0)) / (across + (other ? wide(other) * 0.55 : 0)));
    var s2 = other ? fitting(other, room - across * s - gap, vh) : 0;
    var used = across * s + (other ? gap + wide(other) * s2 : 0);
    var x = column + (room - used) / 2;
    var y = (vh - down * s) / 2;
    if (head) {
      view(1, head, x + (across - wide(head)) * s * 0.5, y, s);
      y += high(head) * s;
    }
    view(0, own, x + (across - wide(own)) * s * 0.5, y, s);
    if (other) {
      view(2, other, x + across * s + gap, (vh - high(other) * s2) / 2, s2);
    }
    return [column, 0, room, vh];
  }

  // Tells the game what each view shows, at which size in device pixels.
  function fitViews(stageX, stageY) {
    var module = game();
    var count = placed[2] ? 3 : placed[1] ? 2 : 1;
    if (module !== null) {
      module._brixel_views(count);
    }
    placed.forEach(function (v, i) {
      views[i].hidden = v === null || (paused && v.over);
      if (v === null || module === null) {
        return;
      }
      v.x -= stageX;
      v.y -= stageY;
      var w = Math.max(1, Math.round(wide(v.part) * v.s * ratio));
      var h = Math.max(1, Math.round(high(v.part) * v.s * ratio));
      module._brixel_fit_view(i, v.part[0], v.part[1], v.part[2], v.part[3], w, h, Math.round(ratio));
    });
  }

  // What the controls do on this screen, over the bottom of the picture,
  // where the screens that have it draw nothing: on the difficulty screen
  // the pace each control chooses (as the game's pads have it), on a page
  // or the results that a tap goes on.
  function placeHint(sets) {
    var text = "";
    if (sets > 0 && screen.kind === Kinds.difficulty) {
      text = paceHint(screen.digits);
    } else if (sets > 0 && (screen.kind === Kinds.results || screen.kind === Kinds.page)) {
      text = "Tap to go on";
    }
    hint.hidden = text === "";
    if (text === "") {
      return;
    }
    if (hint.innerHTML !== text) {
      hint.innerHTML = text;
    }
    var c = views[0];
    var left = parseFloat(c.style.left) || 0,
      top = parseFloat(c.style.top) || 0;
    var w = parseFloat(c.style.width) || 0,
      h = parseFloat(c.style.height) || 0;
    hint.style.maxWidth = Math.max(100, w - 16) + "px";
    hint.style.left = Math.round(left + (w - hint.offsetWidth) / 2) + "px";
    hint.style.top = Math.round(top + h - hint.offsetHeight - Math.max(4, h / 40)) + "px";
  }

  // "(1) ◀ or ↻" and so on, from the digit each control gives (the
  // difficulty screen's pads: paces 1 to 4, 5 to go back).
  function paceHint(digits) {
    var names = ["&#9650;", "&#9660;", "&#9664;", "&#9654;", "&#8635;", "&#8634;", "", "Drop", "Back", "Start"];
    var by = {};
    for (var c = 0; c < names.length && c < digits.length; c++) {
      var d = digits[c];
      if (names[c] !== "" && d >= "1" && d <= "9") {
        (by[d] = by[d] || []).push(names[c]);
      }
    }
    var parts = Object.keys(by)
      .sort()
      .map(function (d) {
        return "<b>(" + d + ")</b> " + by[d].join(" or ");
      });
    return parts.length > 0 ? parts.join(" &middot; ") + "<br>or tap a line" : "";
  }

  function layout() {
    ratio = window.devicePixelRatio || 1;
    var vw = document.documentElement.clientWidth,
      vh = document.documentElement.clientHeight;
    var sets = game() !== null && touchSeen ? Math.min(sides, 2) : 0;
    if (sets !== setsShown) {
      setsShown = sets;
      if (game() !== null) {
        game()._brixel_touch_sets(sets);
      }
    }
    groups.forEach(function (g) {
      g.hidden = Number(g.dataset.set) >= sets;
    });
    // Fingertip-sized controls, larger where there is room: across half a
    // phone held upright, or a thirteenth of a tablet's shorter side.
    var room = vw > vh ? Math.min(vw, vh) / 13 : vw / 7.5;
    var size = Math.max(48, Math.min(60, Math.round(room)));
    var inner = Math.round(size / 8);
    var gap = Math.round(size / 6);
    document.documentElement.style.setProperty("--size", size + "px");
    document.documentElement.style.setProperty("--gap", inner + "px");
    var stageBox, barH;
    var parts = sets === 1 && screen.own !== null && Math.min(vw, vh) < PhoneSide;
    placed = [null, null, null];
    bar.style.fontSize = "";
    if (sets === 0) {
      // With room at the sides the line goes into a corner and the picture
      // takes the whole height.
      var side = Math.floor((vw - (vh * 4) / 3) / 2);
      if (side >= 220) {
        placeBar(side, true, vh);
        stageBox = [0, 0, vw, vh];
      } else {
        barH = placeBar(vw, false, vh);
        stageBox = [0, 0, vw, vh - barH];
      }
    } else if (vw > vh) {
      // Landscape: the controls at both sides of the picture.
      var column = 3 * size + 2 * inner + 2 * gap;
      if (!parts) {
        column = Math.floor((vw - Math.min(vw - 2 * column, (vh * 4) / 3)) / 2);
      }
      // A long notice under the controls takes smaller letters rather than
      // cover them.
      var controlsH =
        sets === 1
          ? Math.max(groups[0].offsetHeight, groups[1].offsetHeight)
          : groups[0].offsetHeight + groups[1].offsetHeight + gap;
      barH = placeBar(column, true, vh);
      for (var px = 13; px >= 10 && barH > vh - controlsH - 2 * gap; px--) {
        bar.style.fontSize = px + "px";
        barH = placeBar(column, true, vh);
      }
      stageBox = parts ? landscapeParts(vw, vh, column, gap) : [column, 0, vw - 2 * column, vh];
      if (sets === 1) {
        arrange([groups[0]], 0, 0, column, vh - barH, gap);
        arrange([groups[1]], vw - column, 0, column, vh - barH, gap);
      } else {
        arrange([groups[0], groups[1]], 0, 0, column, vh - barH, gap);
        arrange([groups[2], groups[3]], vw - column, 0, column, vh - barH, gap);
      }
    } else if (parts) {
      barH = placeBar(vw, false, vh);
      stageBox = portraitParts(vw, vh, barH, gap);
    } else {
      // Portrait: the picture across the top, the controls below it.
      barH = placeBar(vw, false, vh);
      var needed =
        sets === 1
          ? groups[1].offsetHeight + 2 * gap
          : groups[0].offsetHeight + groups[1].offsetHeight + 3 * gap;
      var pictureH = Math.max(1, Math.min((vw * 3) / 4, vh - barH - needed));
      stageBox = [0, 0, vw, pictureH];
      var below = vh - barH - pictureH;
      if (sets === 1) {
        arrange([groups[0]], 0, pictureH, vw / 2, below, gap);
        arrange([groups[1]], vw / 2, pictureH, vw / 2, below, gap);
      } else {
        arrange([groups[0], groups[1]], 0, pictureH, vw / 2, below, gap);
        arrange([groups[2], groups[3]], vw / 2, pictureH, vw / 2, below, gap);
      }
    }
    var x = snap(stageBox[0]),
      y = snap(stageBox[1]);
    var w = snap(stageBox[0] + stageBox[2]) - x,
      h = snap(stageBox[1] + stageBox[3]) - y;
    box(stage, x, y, w, h);
    if (parts) {
      fitViews(x, y);
    } else {
      placed[0] = { part: Whole, x: 0, y: 0, s: 0 };
      views[1].hidden = views[2].hidden = true;
      views[0].hidden = false;
      if (game() !== null) {
        // Notes over the picture keep letters of at least 8 CSS pixels.
        game()._brixel_fit(Math.round(w * ratio), Math.round(h * ratio), Math.round(ratio));
      }
    }
    views.forEach(function (c, i) {
      c.dataset.part = placed[i] ? placed[i].part.join(" ") : "";
    });
    placeHint(sets);
  }

  // The picture pixel under a point of the page, in the view on top there;
  // null off the picture.
  function pictureAt(clientX, clientY) {
    for (var i = views.length - 1; i >= 0; i--) {
      var v = placed[i];
      if (!v || views[i].hidden) {
        continue;
      }
      var r = views[i].getBoundingClientRect();
      if (clientX < r.left || clientX >= r.right || clientY < r.top || clientY >= r.bottom || r.width <= 0) {
        continue;
      }
      var p = v.part;
      return [
        Math.floor(p[0] + ((clientX - r.left) * wide(p)) / r.width),
        Math.floor(p[1] + ((clientY - r.top) * high(p)) / r.height),
      ];
    }
    return null;
  }

  return {
    layout: layout,
    // Places view i's picture, w x h device pixels, at x, y of its place.
    place: function (i, x, y, w, h) {
      var v = placed[i] || { x: 0, y: 0 };
      box(views[i], v.x + x / ratio, v.y + y / ratio, w / ratio, h / ratio);
      if (i === 0 && !hint.hidden) {
        placeHint(setsShown);
      }
    },
    pictureAt: pictureAt,
    // A touch while the game runs: from then on the page shows controls.
    touched: function () {
      if (!touchSeen) {
        touchSeen = true;
        layout();
      }
    },
    byTouch: function () {
      return touchSeen;
    },
    // The current screen's pads play this many sides.
    sides: function (n) {
      sides = n;
      layout();
    },
    // The screen showing and its parts (null for none), and the digit each
    // pad control gives there. The menu says so again at each move of its
    // highlight, which changes nothing here.
    screen: function (kind, parts, digits) {
      var next = { kind: kind, own: parts[0], heading: parts[1], other: parts[2], room: parts[3], digits: digits };
      if (JSON.stringify(next) !== JSON.stringify(screen)) {
        screen = next;
        layout();
      }
    },
    // While paused, the other part laid over the player's own gives way to
    // the pause's note.
    paused: function (on) {
      paused = on;
      views[2].hidden = placed[2] === null || (paused && placed[2].over);
    },
    // A new game plays one side, and is told of the controls shown.
    opened: function () {
      sides = 1;
      setsShown = -1;
      paused = false;
      screen = { kind: 0, own: null, heading: null, other: null, room: null, digits: "" };
      layout();
    },
  };
}

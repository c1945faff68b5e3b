// Where things go on the page: the stage the picture is shown in, the
// on-screen controls (groups, from brixelTouch) and the line at the bottom.
// The picture's scaling is the game's (brixel_fit); the page only says how
// much room there is. game() is the running game's module or null.
function brixelLayout(groups, game) {
  var stage = document.getElementById("stage");
  var bar = document.getElementById("bar");
  var ratio = 1; // device pixels per CSS pixel of the last layout
  var sides = 1; // sides the current screen's pads play
  var touchSeen = matchMedia("(pointer: coarse)").matches;
  var setsShown = 0;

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
      column = Math.floor((vw - Math.min(vw - 2 * column, (vh * 4) / 3)) / 2);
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
      stageBox = [column, 0, vw - 2 * column, vh];
      if (sets === 1) {
        arrange([groups[0]], 0, 0, column, vh - barH, gap);
        arrange([groups[1]], vw - column, 0, column, vh - barH, gap);
      } else {
        arrange([groups[0], groups[1]], 0, 0, column, vh - barH, gap);
        arrange([groups[2], groups[3]], vw - column, 0, column, vh - barH, gap);
      }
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
    if (game() !== null) {
      // Notes over the picture keep letters of at least 8 CSS pixels.
      game()._brixel_fit(Math.round(w * ratio), Math.round(h * ratio), Math.round(ratio));
    }
  }

  return {
    layout: layout,
    // Places the canvas's picture, w x h device pixels, at x, y of the stage.
    place: function (canvas, x, y, w, h) {
      box(canvas, x / ratio, y / ratio, w / ratio, h / ratio);
    },
    // A touch while the game runs: from then on the page shows controls.
    touched: function () {
      if (!touchSeen) {
        touchSeen = true;
        layout();
      }
    },
    // The current screen's pads play this many sides.
    sides: function (n) {
      sides = n;
      layout();
    },
    // A new game plays one side, and is told of the controls shown.
    opened: function () {
      sides = 1;
      setsShown = -1;
      layout();
    },
  };
}

// One canvas of the page: it shows a view of the game's picture (the whole
// picture, or one part of it on a small screen), which the game keeps in its
// memory, and draws what changed when the page's animation frame comes.
function brixelCanvas(canvas) {
  var context = canvas.getContext("2d", { alpha: false });
  var image = null; // the canvas's picture, over the game's memory
  var shown = null; // where that picture lies in the game's memory
  var dirty = []; // rectangles of the picture to draw at the next frame

  function area(d) {
    return (d.x1 - d.x0 + 1) * (d.y1 - d.y0 + 1);
  }

  // Rectangles near each other go on the canvas as one where that adds
  // little: each putImageData costs well beyond its pixels.
  function merged(list) {
    for (var again = true; again && list.length > 1; ) {
      again = false;
      for (var i = 0; i < list.length && !again; i++) {
        for (var j = i + 1; j < list.length && !again; j++) {
          var a = list[i],
            b = list[j];
          var u = {
            x0: Math.min(a.x0, b.x0),
            y0: Math.min(a.y0, b.y0),
            x1: Math.max(a.x1, b.x1),
            y1: Math.max(a.y1, b.y1),
          };
          if (area(u) <= (area(a) + area(b)) * 1.5 + 4096) {
            list[i] = u;
            list.splice(j, 1);
            again = true;
          }
        }
      }
    }
    return list;
  }

  function refreshImage() {
    image = new ImageData(new Uint8ClampedArray(shown.heap.buffer, shown.at, shown.w * shown.h * 4), shown.w, shown.h);
  }

  // Where no frame comes for long (a hidden tab), the rectangles become the
  // one box around them.
  function changed(x0, y0, x1, y1) {
    dirty.push({ x0: x0, y0: y0, x1: x1, y1: y1 });
    if (dirty.length > 256) {
      var all = dirty[0];
      for (var i = 1; i < dirty.length; i++) {
        all.x0 = Math.min(all.x0, dirty[i].x0);
        all.y0 = Math.min(all.y0, dirty[i].y0);
        all.x1 = Math.max(all.x1, dirty[i].x1);
        all.y1 = Math.max(all.y1, dirty[i].y1);
      }
      dirty = [all];
    }
  }

  return {
    element: canvas,
    ready: function () {
      return context !== null;
    },
    // The picture is w x h RGBA pixels at `at` in heap; the canvas takes
    // its size, and draws it whole at the next frame.
    picture: function (heap, at, w, h) {
      shown = { heap: heap, at: at, w: w, h: h };
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      refreshImage();
      dirty = [];
      changed(0, 0, w - 1, h - 1);
    },
    changed: function (heap, x0, y0, x1, y1) {
      if (shown !== null) {
        shown.heap = heap;
        changed(x0, y0, x1, y1);
      }
    },
    // The page's animation frame: what changed goes on the canvas.
    draw: function () {
      if (dirty.length === 0 || image === null) {
        return;
      }
      if (image.data.buffer !== shown.heap.buffer) {
        // The game's memory grew: the same picture lies in the new buffer.
        refreshImage();
      }
      dirty = merged(dirty);
      for (var i = 0; i < dirty.length; i++) {
        var d = dirty[i];
        context.putImageData(image, 0, 0, d.x0, d.y0, d.x1 - d.x0 + 1, d.y1 - d.y0 + 1);
      }
      dirty = [];
    },
    // A browser may drop a hidden page's canvas; the picture is all there
    // to draw again at the next frame. True when there is one.
    redrawAll: function () {
      if (image === null) {
        return false;
      }
      changed(0, 0, shown.w - 1, shown.h - 1);
      return true;
    },
    // The view is no longer shown, or the game has ended: the canvas goes
    // black and forgets the picture.
    clear: function () {
      image = null;
      shown = null;
      dirty = [];
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
  };
}

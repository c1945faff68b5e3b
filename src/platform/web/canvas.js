// The canvas: it shows the game's picture, which lies in the game's memory,
// drawing what changed once per animation frame.
function brixelCanvas() {
  var canvas = document.getElementById("screen");
  var context = canvas.getContext("2d", { alpha: false });
  var image = null; // the canvas's picture, over the game's memory
  var shown = null; // where that picture lies in the game's memory
  var dirty = []; // rectangles of the picture to draw at the next frame
  var frameAsked = false;

  function draw() {
    frameAsked = false;
    if (dirty.length === 0 || image === null) {
      return;
    }
    if (image.data.buffer !== shown.heap.buffer) {
      // The game's memory grew: the same picture lies in the new buffer.
      refreshImage();
    }
    for (var i = 0; i < dirty.length; i++) {
      var d = dirty[i];
      context.putImageData(image, 0, 0, d.x0, d.y0, d.x1 - d.x0 + 1, d.y1 - d.y0 + 1);
    }
    dirty = [];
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
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(draw);
    }
  }

  return {
    element: canvas,
    ready: function () {
      return context !== null;
    },
    // The picture is w x h RGBA pixels at `at` in heap; the canvas takes
    // its size.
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
    // A browser may drop a hidden page's canvas; the picture is all there
    // to draw again.
    redrawAll: function () {
      if (image !== null && !document.hidden) {
        changed(0, 0, shown.w - 1, shown.h - 1);
      }
    },
    // The game has ended: the canvas goes black.
    clear: function () {
      image = null;
      shown = null;
      dirty = [];
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
  };
}

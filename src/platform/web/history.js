// The page's own entry in the browser's history: a back gesture or button
// while the game is played by touch takes it and pauses the game; the next
// one leaves. game() is the running game's module or null; pause() asks the
// game to pause.
function brixelHistory(game, pause) {
  var guarded = false;

  window.addEventListener("popstate", function () {
    if (guarded && !(history.state && history.state.brixel)) {
      guarded = false;
      pause();
    }
  });

  return {
    // A control was pressed: the next back is the page's.
    guard: function () {
      if (!guarded && game() !== null) {
        guarded = true;
        history.pushState({ brixel: true }, "");
      }
    },
    // The game has ended: the next back leaves.
    forget: function () {
      guarded = false;
    },
  };
}

// The page's sound through Web Audio: one audio context for the page and
// all its games, made when sound is first turned on and never before,
// suspended while sound is off. Each tune comes from the game as samples,
// played at once in place of what was playing. A browser without Web Audio,
// or one that refuses it, leaves the game silent.
var brixelAudio = (function () {
  var playing = null;

  function context() {
    return window.brixelAudioContext || null;
  }

  return {
    // The sample rate to render at, or 0 without Web Audio.
    start: function () {
      var audio = context();
      if (audio === null) {
        var Make = window.AudioContext || window.webkitAudioContext;
        if (!Make) {
          return 0;
        }
        try {
          audio = window.brixelAudioContext = new Make();
        } catch (e) {
          return 0;
        }
      }
      // Made or resumed outside a tap or a key, a context waits for one.
      if (audio.state !== "running" && audio.resume) {
        audio.resume().catch(function () {});
      }
      return audio.sampleRate;
    },
    stop: function () {
      if (playing !== null) {
        try {
          playing.stop();
        } catch (e) {}
        playing = null;
      }
      var audio = context();
      if (audio !== null && audio.suspend) {
        audio.suspend().catch(function () {});
      }
    },
    play: function (heap, at, count, rate) {
      var audio = context();
      if (audio === null) {
        return;
      }
      if (audio.state === "suspended" && audio.resume) {
        audio.resume().catch(function () {});
      }
      try {
        var buffer = audio.createBuffer(1, count, rate);
        buffer.getChannelData(0).set(new Float32Array(heap.buffer, at, count));
        var next = audio.createBufferSource();
        next.buffer = buffer;
        next.connect(audio.destination);
        if (playing !== null) {
          try {
            playing.stop();
          } catch (e) {}
        }
        next.start();
        playing = next;
        next.onended = function () {
          if (playing === next) {
            playing = null;
          }
        };
      } catch (e) {}
    },
  };
})();

// Keeps the game's site in the browser's cache, so that once visited it
// starts with no network. Each build names its own cache: a new build is
// fetched whole as the browser finds it, and takes over from the next start.
"use strict";

const Prefix = "brixel-ai-";
const Cache = Prefix + "@VERSION@";
const Files = ["index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(Cache)
      .then((cache) => cache.addAll(Files.map((file) => new Request(file, { cache: "reload" }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(Prefix) && n !== Cache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The site's own files come from the cache, the page whatever its address
// within the site; anything else from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") {
    return;
  }
  const wanted = request.mode === "navigate" ? "index.html" : request;
  event.respondWith(
    caches
      .open(Cache)
      .then((cache) => cache.match(wanted, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)),
  );
});

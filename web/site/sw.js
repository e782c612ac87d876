// Ringfall's service worker: keeps the page, the module and the icons of one build, so a
// second visit plays offline. A new build has a new cache name (the build fills it in); the
// old cache goes once the new worker takes over.
'use strict';
const CACHE = 'ringfall-__CACHE_VERSION__';
const FILES = __PRECACHE_FILES__;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('ringfall-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The build's files from the cache first; anything else (and a missed file) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, {ignoreSearch: true}).then((hit) => {
      if (hit) return hit;
      if (request.mode === 'navigate')
        return fetch(request).catch(() => cache.match('./'));
      return fetch(request);
    })));
});

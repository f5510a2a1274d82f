// Keeps the page's own files so that the installed page opens with no network: each is
// fetched afresh while the network answers (so a new build shows at once) and taken from
// the cache when it does not. Registered only where the page is served, never from a folder.
'use strict';

const CACHE = 'zrvl-page';
const FILES = ['@ZRVL_PAGE_FILES@'];  // filled in by the web build from its list of the page's files

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});

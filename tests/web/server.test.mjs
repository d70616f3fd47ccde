// The page's server: only the built folder's files, with the headers that
// let the game's decode workers share its memory.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { fileFor } from '../../apps/web/server.mjs';
import { serve } from './browser.mjs';

let root, site;
before(async () => {
  root = mkdtempSync(path.join(os.tmpdir(), 'kelvorn-site-'));
  mkdirSync(path.join(root, 'site'));
  writeFileSync(path.join(root, 'site/index.html'), '<p>page</p>');
  writeFileSync(path.join(root, 'site/kelvorn-web.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(path.join(root, 'secret.txt'), 'outside the site');
  site = await serve(path.join(root, 'site'));
});
after(async () => {
  await site?.close();
  rmSync(root, { recursive: true, force: true });
});

test('requests resolve inside the site folder or not at all', () => {
  const base = '/srv/site';
  const cases = [
    ['/', '/srv/site/index.html'],                 // the folder's page
    ['/kelvorn-web.wasm?v=2', '/srv/site/kelvorn-web.wasm'],  // a query is not part of the name
    ['/a/../kelvorn-web.js', '/srv/site/kelvorn-web.js'],     // dots that stay inside
    ['/../secret.txt', '/srv/site/secret.txt'],   // URL parsing drops leading dots: still inside
    ['/%2e%2e/secret.txt', '/srv/site/secret.txt'],
    ['/..%2fsecret.txt', '/srv/site/secret.txt'], // an encoded slash climbs no higher than the site
    ['/%2e%2e%2f%2e%2e%2fetc/passwd', '/srv/site/etc/passwd'],
    ['/a%00.html', null],                         // a NUL byte
    ['/%E0%A4%A', null],                          // broken escapes
  ];
  for (const [url, want] of cases) assert.equal(fileFor(base, url), want, url);
});

test('answers carry the isolation headers, the right types, and nothing from outside', async () => {
  const get = (p, method = 'GET') => fetch(new URL(p, site.url), { method });
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8');
  assert.equal(page.headers.get('cross-origin-opener-policy'), 'same-origin');
  assert.equal(page.headers.get('cross-origin-embedder-policy'), 'require-corp');
  assert.equal(await page.text(), '<p>page</p>');

  const wasm = await get('/kelvorn-web.wasm');
  assert.equal(wasm.headers.get('content-type'), 'application/wasm');  // streaming compilation needs it
  assert.equal(wasm.headers.get('content-encoding'), 'gzip');           // fetch asks for gzip and unpacks it
  assert.deepEqual([...new Uint8Array(await wasm.arrayBuffer())], [0, 0x61, 0x73, 0x6d]);
  // Rebuilt files are compressed afresh, not served from the first answer.
  writeFileSync(path.join(root, 'site/kelvorn-web.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  assert.equal((await (await get('/kelvorn-web.wasm')).arrayBuffer()).byteLength, 8);
  const plain = await fetch(new URL('/kelvorn-web.wasm', site.url), { headers: { 'Accept-Encoding': 'identity' } });
  assert.equal(plain.headers.get('content-encoding'), null);
  assert.equal((await plain.arrayBuffer()).byteLength, 8);

  for (const p of ['/..%2fsecret.txt', '/missing.js', '/nothing/']) {
    const r = await get(p);
    assert.equal(r.status, 404, p);
    assert.equal(r.headers.get('cross-origin-embedder-policy'), 'require-corp', p);
  }
  assert.equal((await get('/', 'POST')).status, 405);
  assert.equal((await get('/', 'HEAD')).status, 200);
});

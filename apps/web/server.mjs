// Serves the built page: the files of one folder, read-only, with the
// headers the game needs. Its decode workers share the game's memory, which
// browsers allow only to a page that is cross-origin isolated: every answer
// carries COOP and COEP. The game's code goes gzipped to a browser that
// takes it (the .wasm to about a third). scripts/serve-web and the page's
// tests use it.

import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const gzip = promisify(zlib.gzip);

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// Worth compressing: the code and the page (the data package is mostly
// pictures, sounds and videos that are compressed already).
const compressed = new Set(['.html', '.js', '.mjs', '.wasm', '.json', '.svg']);

export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

// The file a request names inside root, or null for anything outside it.
export function fileFor(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://site').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize(name));
  const base = path.resolve(root);
  return file === base || file.startsWith(base + path.sep) ? file : null;
}

// An http server, or https with { key, cert }; log(line) hears each answer.
export function createSiteServer({ root, tls = null, log = () => {} }) {
  const handler = async (req, res) => {
    const answer = (status, headers = {}) => {
      res.writeHead(status, { ...isolationHeaders, 'Cache-Control': 'no-cache', ...headers });
      log(`${status} ${req.method} ${req.url}`);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      answer(405, { Allow: 'GET, HEAD' });
      res.end();
      return;
    }
    const file = fileFor(root, req.url);
    let stat = null;
    try {
      stat = file && (await fs.stat(file));
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      answer(404, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('not found\n');
      return;
    }
    const ext = path.extname(file).toLowerCase();
    const type = types[ext] || 'application/octet-stream';
    if (compressed.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      let body;
      try {
        body = await gzipped(file, stat);
      } catch {
        answer(500, { 'Content-Type': 'text/plain; charset=utf-8' });
        res.end('cannot read the file\n');
        return;
      }
      answer(200, { 'Content-Type': type, 'Content-Encoding': 'gzip', Vary: 'Accept-Encoding', 'Content-Length': body.length });
      res.end(req.method === 'HEAD' ? undefined : body);
      return;
    }
    answer(200, { 'Content-Type': type, 'Content-Length': stat.size, Vary: 'Accept-Encoding' });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    createReadStream(file).on('error', () => res.destroy()).pipe(res);
  };
  // Each file is compressed once, and again when the build has changed it.
  const cache = new Map();
  const gzipped = async (file, stat) => {
    const hit = cache.get(file);
    if (hit && hit.mtimeMs === stat.mtimeMs && hit.size === stat.size) return hit.body;
    const body = await gzip(await fs.readFile(file));
    cache.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, body });
    return body;
  };
  return tls ? https.createServer(tls, handler) : http.createServer(handler);
}

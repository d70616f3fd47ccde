// Serves the game's web page from a build for a browser on this machine or,
// with --lan, for a phone on the same network.
//
//   scripts/serve-web [--port N] [--lan] [--https] [--root DIR]
//
//   --port N   the port (default 8080)
//   --lan      listen on every network address, not only on this machine,
//              and print the addresses a phone can open
//   --https    serve https with a self-signed certificate made on first use
//              (build/web/serve-cert/): a phone's browser gives the camera
//              only to a secure page, https or localhost
//   --root DIR the built page (default build/web/site)

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { createSiteServer } from './server.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function usage(message) {
  if (message) console.error('serve-web: ' + message);
  console.error('usage: scripts/serve-web [--port N] [--lan] [--https] [--root DIR]');
  process.exit(2);
}

let port = 8080, lan = false, secure = false, root = path.join(repo, 'build/web/site');
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  const a = args[i];
  if (a === '--port') {
    port = Number(args[++i]);
    if (!Number.isInteger(port) || port < 1 || port > 65535) usage('--port takes a number from 1 to 65535');
  } else if (a === '--lan') lan = true;
  else if (a === '--https') secure = true;
  else if (a === '--root') {
    if (!args[i + 1]) usage('--root needs a folder');
    root = path.resolve(args[++i]);
  } else if (a === '--help' || a === '-h') usage();
  else usage('unknown option ' + a);
}
if (!existsSync(path.join(root, 'index.html')))
  usage(`no built page in ${root}: build it first (cmake --preset web && cmake --build --preset web)`);

const addresses = [];
for (const list of Object.values(os.networkInterfaces()))
  for (const a of list || []) if (a.family === 'IPv4' && !a.internal) addresses.push(a.address);

let tls = null;
if (secure) {
  // One certificate for localhost and this machine's addresses; a phone
  // shows a warning for it once, which the player accepts.
  const folder = path.join(repo, 'build/web/serve-cert');
  const key = path.join(folder, 'key.pem'), cert = path.join(folder, 'cert.pem');
  // Made anew before its 30 days run out, and for a new address of this machine.
  const stale = !existsSync(key) || !existsSync(cert) || Date.now() - statSync(cert).mtimeMs > 25 * 86400_000 ||
    !addresses.every((a) => readFileSync(path.join(folder, 'names.txt'), { encoding: 'utf8', flag: 'a+' }).includes('IP:' + a + ','));
  if (stale) {
    mkdirSync(folder, { recursive: true, mode: 0o700 });
    const names = ['DNS:localhost', 'IP:127.0.0.1', ...addresses.map((a) => 'IP:' + a)].join(',');
    try {
      // openssl's progress dots go nowhere; its complaint, if any, is shown.
      execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '30', '-subj', '/CN=Kelvorn AR (local)',
        '-addext', 'subjectAltName=' + names, '-keyout', key, '-out', cert], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
      console.error('serve-web: cannot make the certificate with openssl: ' + (e.stderr || e.message));
      process.exit(1);
    }
    writeFileSync(path.join(folder, 'names.txt'), names + ',');
  }
  tls = { key: readFileSync(key), cert: readFileSync(cert) };
}

const server = createSiteServer({ root, tls });
server.on('error', (e) => { console.error('serve-web: ' + e.message); process.exit(1); });
server.listen(port, lan ? undefined : '127.0.0.1', () => {
  const scheme = secure ? 'https' : 'http';
  console.log(`serve-web: serving ${root}`);
  console.log(`  on this machine: ${scheme}://localhost:${port}/`);
  if (lan) for (const a of addresses) console.log(`  on the network:  ${scheme}://${a}:${port}/`);
  if (lan && !secure) console.log('  (a phone gives the camera only to an https page: add --https)');
  console.log('Ctrl+C stops it.');
});

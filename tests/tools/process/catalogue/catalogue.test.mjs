// The web catalogue in a real browser: Debian's chromium, headless, driven by playwright-core.
//   node --test catalogue.test.mjs   (ZIPNAV_PROCESS, ZIPNAV_FIXTURES and CHROMIUM set by run.sh)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zipnav-catalogue-'));
const area = path.join(work, 'area');
const out = path.join(work, 'www', 'catalogue');
let browser, server, origin;

function run(...args) {
  execFileSync(process.env.ZIPNAV_PROCESS, args, { stdio: ['ignore', 'ignore', 'inherit'] });
}

// Every page opened records what the browser complains of and whatever an archive's text
// managed to run.
async function open(url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('dialog', (d) => { problems.push('dialog: ' + d.message()); d.dismiss(); });
  await page.goto(url);
  return { page, problems };
}

function pageOf(dirName) {
  const summary = fs.readdirSync(out).find((f) => f.endsWith('.summary') &&
    fs.readFileSync(path.join(out, f), 'latin1').trimEnd().endsWith(path.sep + dirName));
  assert.ok(summary, 'a directory page for ' + dirName);
  return summary.replace('.summary', '.html');
}

before(async () => {
  fs.mkdirSync(area, { recursive: true });
  execFileSync('python3', [path.join(process.env.ZIPNAV_CATALOGUE_SOURCE, 'make_area.py'), area, process.env.ZIPNAV_FIXTURES]);
  fs.mkdirSync(out, { recursive: true });
  // Damaged or not, every archive is listed; the exit status is the test's, not ours.
  try { run('--test', '-r', '--html', out, '--html-page-size', '8', area); } catch (e) { if (e.status !== 1) throw e; }
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  // Any static server will do; this one knows only files and their types.
  server = http.createServer((req, res) => {
    const file = path.join(work, 'www', decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(path.join(work, 'www')) || !fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    const type = file.endsWith('.html') ? 'text/html' : file.endsWith('.css') ? 'text/css'
      : file.endsWith('.js') ? 'text/javascript' : 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}/catalogue/`;
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test('every page loads without a complaint, from file:// and from a web server', async () => {
  for (const name of fs.readdirSync(out).filter((f) => f.endsWith('.html'))) {
    for (const url of [pathToFileURL(path.join(out, name)).href, origin + name]) {
      const { page, problems } = await open(url);
      assert.deepEqual(problems, [], url);
      assert.equal(await page.evaluate(() => window.__pwned), undefined, url);
      await page.close();
    }
  }
});

test('the index lists each directory with its counts', async () => {
  const { page } = await open(pathToFileURL(path.join(out, 'index.html')).href);
  const rows = await page.$$eval('#list tbody tr', (trs) => trs.map((tr) => tr.innerText));
  assert.equal(rows.length, 2);
  assert.match(rows.find((r) => r.includes('ART')), /^\S+ART\t7\t[\d,]+\t6\t0\t1\t0$/);
  assert.match(rows.find((r) => r.includes('MANY')), /\b12\b/);
  await page.close();
});

test('a description is drawn in its glyphs and VGA colours', async () => {
  const { page } = await open(pathToFileURL(path.join(out, pageOf('ART'))).href);
  const art = page.locator('tr', { hasText: 'ARTPACK.ZIP' }).locator('pre.art');
  assert.match(await art.innerText(), /╔══╗ ARTPACK █é/);
  const span = art.locator('span', { hasText: 'RED ON BLUE' });
  assert.equal(await span.evaluate((e) => getComputedStyle(e).color), 'rgb(255, 85, 85)');
  assert.equal(await span.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(0, 0, 170)');
  assert.doesNotMatch(await page.locator('body').innerText(), /\x1b|\[1;31/);
  assert.equal(await page.locator('tr', { hasText: 'CLASH.ZIP' }).locator('td.warning').innerText(), 'warning');
  for (const kind of ['LZH', 'ARJ', 'ARC'])
    assert.match(await page.locator('tr', { hasText: 'UPLOAD.' + kind }).locator('pre.art').innerText(), /Upload ░▒▓ TÄst/, kind);
  await page.close();
});

test('hostile text shows as text and runs nothing', async () => {
  const dirPage = pathToFileURL(path.join(out, pageOf('ART'))).href;
  const { page } = await open(dirPage);
  const row = page.locator('tr', { hasText: 'EVIL.ZIP' });
  assert.match(await row.innerText(), /<script>window.__pwned='script'<\/script>/);
  assert.match(await row.innerText(), /<img src=x onerror=/);
  assert.equal(await page.locator('img, style:not([href]), iframe, object').count(), 0);
  assert.equal(await page.locator('a[href^="javascript:"]').count(), 0);
  assert.ok(await page.locator('tr', { hasText: 'a"b\'c<d>&e.zip' }).count() === 1);
  await row.locator('a.contents').click();
  await page.waitForSelector('#members');
  assert.match(await page.locator('#members').innerText(), /<b>bold<\/b>\.TXT/);
  assert.match(await page.locator('body').innerText(), /<\/pre><script>window.__pwned='text'<\/script>/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('script').count(), 1);
  await page.close();
});

test('the search filters rows as one types, and across the pages of a directory', async () => {
  const { page } = await open(pathToFileURL(path.join(out, pageOf('ART'))).href);
  await page.fill('#search', 'red on blue');
  assert.deepEqual(await page.$$eval('#list tbody tr:not([hidden])', (trs) => trs.map((t) => t.cells[0].innerText.split('\n')[0])),
                   ['ARTPACK.ZIP']);
  await page.fill('#search', '');
  assert.equal(await page.locator('#list tbody tr:not([hidden])').count(), 7);
  await page.close();

  const many = await open(pathToFileURL(path.join(out, pageOf('MANY'))).href);
  assert.equal(await many.page.locator('#list tbody tr').count(), 8);
  await many.page.fill('#search', 'number 011');
  await many.page.waitForSelector('#results:not([hidden]) tbody tr');
  assert.deepEqual(await many.page.$$eval('#results tbody tr', (trs) => trs.map((t) => t.cells[0].innerText)), ['F011.ZIP']);
  await many.page.close();
});

test('the links reach the archives and every page of a directory', async () => {
  for (const name of [pageOf('ART'), pageOf('MANY')]) {
    const { page } = await open(pathToFileURL(path.join(out, name)).href);
    for (const href of await page.$$eval('a[href]', (as) => as.map((a) => a.href))) {
      assert.ok(href.startsWith('file://'), href);
      assert.ok(fs.existsSync(fileURLToPath(href)), href);
    }
    await page.close();
  }
});

test('without JavaScript every list is still there', async () => {
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(out, pageOf('ART'))).href);
  assert.equal(await page.locator('#list tbody tr').count(), 7);
  assert.equal(await page.locator('#search').isVisible(), false);
  await context.close();
});

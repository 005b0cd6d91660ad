// Starts the built game with the browser front end on a free port in a
// temporary home, and headless Chromium through playwright-core.
// GELVARO_BUILD_DIR names the build folder (its gelvaro and gamedata/).
import { spawn } from "node:child_process";
import { after, before } from "node:test";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const BUILD_DIR = process.env.GELVARO_BUILD_DIR ?? "";
export const CHROMIUM = process.env.GELVARO_CHROMIUM ?? "/usr/bin/chromium";
export const SCREENSHOTS = join(BUILD_DIR, "browser");
// How long a page's clicks, waits and navigations may take: the game under
// the sanitizers answers slowly on a small or busy machine.
export const PAGE_TIMEOUT = 120000;

// Every game started and not yet stopped. A test that fails between starting a
// game and handing it back would leave it running, and its output pipes would
// keep this file's process alive until the runner's time limit: each is
// stopped after the file's tests, whatever happened.
const running = new Set();
after(async () => {
  for (const game of [...running]) await stopGame(game);
});

// Waits for a condition checked every 50 ms; throws after limit milliseconds.
export async function waitFor(what, check, limit = 60000) {
  const end = Date.now() + limit;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The running game: its port, everything it printed, and its exit code. A
// home given is used again (a second run of the same player); else a new one.
// runSettings are added to the environment (GELVARO_PERIOD_SECONDS...).
export async function startGame(reusedHome, runSettings = {}) {
  const home = reusedHome ?? mkdtempSync(join(tmpdir(), "gelvaro-browser-"));
  mkdirSync(join(home, "xdg"), { mode: 0o700, recursive: true });
  const game = {
    output: "",
    port: 0,
    code: null,
    exited: null,
    home,
  };
  const child = spawn(join(BUILD_DIR, "gelvaro"), [], {
    cwd: join(BUILD_DIR, "gamedata"),
    env: {
      ...process.env,
      HOME: home,
      XDG_RUNTIME_DIR: join(home, "xdg"),
      DISPLAY: "",
      WAYLAND_DISPLAY: "",
      GELVARO_FRONTEND: "http",
      GELVARO_HTTP_PORT: "0",
      PRINT_CHANNEL: "general",
      PRINT_DEVICE: "console",
      ...runSettings,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  game.process = child;
  running.add(game);
  const collect = (chunk) => {
    game.output += chunk.toString();
  };
  child.stdout.on("data", collect);
  child.stderr.on("data", collect);
  game.exited = new Promise((resolve) => child.on("exit", (code, signal) => {
    game.code = code ?? signal;
    resolve(game.code);
  }));
  const line = await waitFor("the front end's address", () =>
    game.output.match(/front end at http:\/\/127\.0\.0\.1:(\d+)\//) || game.code !== null, 120000);
  if (game.code !== null) throw new Error(`the game ended (${game.code}):\n${game.output}`);
  game.port = Number(line[1]);
  game.url = `http://127.0.0.1:${game.port}/`;
  return game;
}

// Ends the game if it still runs and removes its home unless it is kept.
export async function stopGame(game, keepHome = false) {
  if (!game) return;
  running.delete(game);
  if (game.code === null) {
    game.process.kill("SIGKILL");
    await game.exited;
  }
  if (!keepHome) rmSync(game.home, { recursive: true, force: true });
}

// A new page of the browser with PAGE_TIMEOUT for its clicks, waits and
// navigations; options as Browser.newPage takes them.
export async function newPage(browser, options) {
  const page = await browser.newPage(options);
  page.setDefaultTimeout(PAGE_TIMEOUT);
  page.setDefaultNavigationTimeout(PAGE_TIMEOUT);
  return page;
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"], timeout: 60000 });
}

// One browser for a test file and the games its tests start, all ended after
// the file: {browser, games}.
export function browserSession() {
  const session = { browser: null, games: [] };
  before(async () => {
    mkdirSync(SCREENSHOTS, { recursive: true });
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    for (const game of session.games) await stopGame(game);
  });
  return session;
}

// A new tab on the game's title, on to the main menu once the front end is
// loaded: the page and the page errors it reports.
export async function openMainMenu(browser, game) {
  const page = await newPage(browser, { viewport: { width: 1024, height: 768 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(game.url);
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  return { page, problems };
}

// From the title of a new game in home (or a new home) through the main menu's
// button to its page, ready: the game, the page, and the page's errors.
export async function openFromMainMenu(browser, home, button, address) {
  const game = await startGame(home);
  const page = await newPage(browser, { viewport: { width: 1280, height: 1024 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(game.url);
  // A locator wait: the pages forbid eval, which a polled function needs.
  await page.locator("#start").filter({ hasText: /\S/ }).waitFor();
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click(button);
  await page.waitForURL(address);
  await page.waitForSelector("body[data-ready='1']", { timeout: 60000 });
  return { game, page, problems };
}

// Back to the main menu and quit there: the game's exit code (or "hung").
// The page's errors after the farewell are its requests to the game that has
// gone (refused or reset as the game ends): they are dropped from problems.
export async function backAndQuit(page, game, problems) {
  await page.click("#back");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click("#quit");
  await page.waitForSelector("#farewell", { timeout: 60000 });
  const beforeTheEnd = problems.length;
  let timer;
  const code = await Promise.race([game.exited, new Promise((resolve) => {
    timer = setTimeout(() => resolve("hung"), 120000);
  })]);
  clearTimeout(timer);
  problems.splice(beforeTheEnd);
  return code;
}

// The statistics and trade pages in headless Chromium, reached from the
// exhibition page: the team statistics grid by each view, every header
// sorted both ways, the player grid by position, two saves to numbered files
// of the user folder; then a trade between two teams, accepted, with each
// player shown on his new side.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { SCREENSHOTS, browserSession, newPage, startGame, stopGame, waitFor } from "./fixture.mjs";

const session = browserSession();
let game;

// A new game for each page: the front end starts at its title.
async function openFromExhibition(button, url) {
  await stopGame(game);
  game = await startGame();
  session.games.push(game);
  const page = await newPage(session.browser, { viewport: { width: 1600, height: 1100 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(game.url);
  await waitFor("the start label", async () => ((await page.textContent("#start")) ?? "").length > 0, 60000);
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click("#exhibition");
  await page.waitForURL(/exhibition\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  await page.click(button);
  await page.waitForURL(url);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  return { page, problems };
}

// Waits for the page's counter to move on after the action.
async function counted(page, counter, action) {
  const before = Number(await page.evaluate((name) => document.body.dataset[name] ?? 0, counter));
  await action();
  await page.waitForSelector(`body[data-${counter}='${before + 1}']`, { timeout: 120000 });
}

const gridTexts = (page, grid) => page.$$eval(`#${grid} tr`, (rows) =>
  rows.slice(1).map((row) => [...row.children].map((cell) => cell.textContent)));

// The grid's own order for columns without a comparator: numbers (a percent
// sign may follow) by value, other texts without regard to case.
function ordered(a, b) {
  const number = (text) => (/^[+-]?(\d+(\.\d+)?|\.\d+)%?$/.test(text) ? Number.parseFloat(text) : null);
  const x = number(a);
  const y = number(b);
  if (x !== null && y !== null) return Math.sign(x - y);
  const [p, q] = [a.toLowerCase(), b.toLowerCase()];
  return p < q ? -1 : p > q ? 1 : 0;
}

test("team and player statistics, sorted and saved", { timeout: 600000 }, async () => {
  const { page, problems } = await openFromExhibition("#statistics", /stats\.html$/);
  const whole = await gridTexts(page, "team-grid");
  assert.ok(whole.length > 0);
  assert.deepEqual(whole.map((row) => row[0]), whole.map((_, n) => String(n + 1)));
  // Each view refills the grid with a part of the league.
  const views = await page.$$eval("#view option", (options) => options.map((option) => option.value));
  assert.ok(views.length >= 3);
  for (const view of views.slice(1)) {
    await counted(page, "fills", () => page.selectOption("#view", view));
    const rows = await gridTexts(page, "team-grid");
    assert.ok(rows.length > 0 && rows.length < whole.length, `view ${view}: ${rows.length} rows`);
  }
  await counted(page, "fills", () => page.selectOption("#view", "0"));
  // Every header, twice: ascending, then descending.
  const headers = await page.$$eval("#team-grid th", (cells) => cells.length);
  for (let column = 0; column < headers; ++column) {
    for (const direction of [1, -1]) {
      // The click's sort is done once the grid is drawn anew: its old header
      // leaves the page. A grid that already looked sorted must not let the
      // next click reach the old header, which would sort the same way again.
      const header = await page.locator("#team-grid th").nth(column).elementHandle();
      await header.click();
      await waitFor(`column ${column} sorted`, async () => {
        if (await header.evaluate((cell) => cell.isConnected)) return false;
        const texts = (await gridTexts(page, "team-grid")).map((row) => row[column]);
        return texts.every((text, n) => n === 0 || ordered(texts[n - 1], text) * direction <= 0);
      }, 30000);
    }
  }
  // Goalies: their own columns.
  await counted(page, "fills", () => page.selectOption("#position", "3"));
  const goalies = await gridTexts(page, "player-grid");
  assert.ok(goalies.length > 0);
  assert.equal(goalies[0].length, 22);
  await page.screenshot({ path: join(SCREENSHOTS, "stats.png") });

  // Two saves: the next numbered file each time, named with its path.
  for (const n of [1, 2]) {
    await counted(page, "saves", () => page.click("#save-teams"));
    const message = await page.textContent("#team-message");
    assert.match(message, new RegExp(`teamstats${n}\\.txt`));
    // The message ends with the file's path as this machine names it, below
    // the player's home.
    const file = message.slice(message.lastIndexOf("  ") + 2);
    assert.ok(!file.includes("\\"), message);
    assert.ok(file.startsWith(game.home) && file.endsWith(`/Statistics/teamstats${n}.txt`), message);
    await waitFor(file, () => existsSync(file), 10000);
  }
  assert.deepEqual(problems, []);
});

test("a trade between two teams is carried out", { timeout: 600000 }, async () => {
  const { page, problems } = await openFromExhibition("#trades", /trades\.html$/);
  const teams = await page.$$eval("#team-0 option", (options) => options.map((option) => option.value));
  await counted(page, "fills", () => page.selectOption("#team-0", teams[0]));
  await counted(page, "fills", () => page.selectOption("#team-1", teams[1]));
  // The last row of each side is a player (picks come first).
  const names = [];
  for (const side of [0, 1]) {
    const rows = await gridTexts(page, `grid-${side}`);
    assert.ok(rows.length > 0);
    await page.click(`#grid-${side} tr:last-child td:nth-child(4)`);
    await waitFor("the selection", async () =>
      (await page.$$eval(`#grid-${side} tr.selected`, (found) => found.length)) === 1, 30000);
    await counted(page, "adds", () => page.click(`#add-${side}`));
    names.push(rows.at(-1)[3]);
    assert.equal(await page.textContent(`#offer-${side} li`), names[side]);
  }
  await counted(page, "proposals", () => page.click("#propose"));
  assert.equal(await page.evaluate(() => document.body.dataset.result), "0");
  assert.equal(await page.textContent("#result"), "Trade accepted");
  const after = await Promise.all([0, 1].map(async (side) =>
    (await gridTexts(page, `grid-${side}`)).map((row) => row[3])));
  assert.ok(after[0].includes(names[1]) && !after[0].includes(names[0]), after[0].join(", "));
  assert.ok(after[1].includes(names[0]) && !after[1].includes(names[1]), after[1].join(", "));
  await page.screenshot({ path: join(SCREENSHOTS, "trades.png") });
  assert.deepEqual(problems, []);
});

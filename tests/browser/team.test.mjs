// The team page in headless Chromium: a player chooses a team, fills its
// lines with Best lines (the check shows 6), tries to put a player who is not
// dressed into a line and reads the refusal, sorts the roster grid by every
// column both ways, makes a new captain and leaves; the next run from the
// same home shows the lines and the captain kept.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, launchBrowser, newPage, startGame, stopGame, waitFor } from "./fixture.mjs";

let game;
let browser;

before(async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await stopGame(game);
});

async function openTeams(home) {
  game = await startGame(home);
  const page = await newPage(browser, { viewport: { width: 1600, height: 1100 } });
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(game.url);
  // Polled from here: a predicate polled inside the page would need eval, which the pages' policy refuses.
  await waitFor("the start label", async () => ((await page.textContent("#start")) ?? "").length > 0, 60000);
  await page.click("#start");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  assert.equal(await page.textContent("#teams"), "Teams");
  await page.click("#teams");
  await page.waitForURL(/team\.html$/);
  await page.waitForSelector("body[data-ready='1']", { timeout: 120000 });
  return { page, problems };
}

// Waits for the page's next change to be drawn.
async function changed(page, action) {
  const before = Number(await page.evaluate(() => document.body.dataset.changes ?? 0));
  await action();
  await page.waitForSelector(`body[data-changes='${before + 1}']`, { timeout: 120000 });
}

async function chooseTeam(page, team) {
  await page.selectOption("#team", String(team));
  await page.waitForSelector(`body[data-team='${team}']`, { timeout: 120000 });
}

// The roster grid's texts of one column, top to bottom.
const columnTexts = (page, column) => page.$$eval("#roster tr", (rows, c) =>
  rows.slice(1).map((row) => row.children[c]?.textContent ?? ""), column);

// The order a column's texts should take: numbers as numbers, heights by
// inches, weights by their leading number, names by their last word,
// positions by the game's position order, everything else as text.
function sortKey(column, text) {
  if (column === 1) return text.slice(text.lastIndexOf(" ") + 1).toLowerCase();
  if (column === 4) return ["Goalie", "Defence", "Left Wing", "Right Wing", "Center"].indexOf(text);
  if (column === 22) {
    const [feet, inches] = text.replace(/"/g, "").split("'").map((n) => Number(n.trim()));
    return feet * 12 + (inches || 0);
  }
  if (column === 23 || /^-?\d+$/.test(text)) return Number.parseInt(text, 10);
  return text;
}

function sorted(column, texts, descending) {
  const keyed = texts.map((text) => sortKey(column, text));
  for (let i = 1; i < keyed.length; i += 1) {
    const order = keyed[i - 1] < keyed[i] ? -1 : keyed[i - 1] > keyed[i] ? 1 : 0;
    if (descending ? order < 0 : order > 0) return false;
  }
  return true;
}

test("team page: best lines, a refusal, sorting, captaincy kept across runs", { timeout: 900000 }, async () => {
  let { page, problems } = await openTeams();
  const home = game.home;
  await chooseTeam(page, 3);
  await changed(page, () => page.click("#best"));
  assert.equal(await page.textContent("#validity"), "6");
  const firstCentre = await page.textContent("#slot-1-1-2");
  assert.notEqual(firstCentre, "-");
  await page.screenshot({ path: join(SCREENSHOTS, "team.png") });

  // The strategy values are chosen from the manager's lists; a choice stays.
  const choices = (id) => page.$$eval(`#${id} option`, (options) => options.map((o) => [o.value, o.textContent]));
  assert.deepEqual(await choices("strategy-5"), [["0", "Umbrella"], ["2", "Balanced"], ["1", "Overload"]]);
  assert.deepEqual((await choices("strategy-0")).map(([, label]) => label), ["Balanced", "Crash the net", "Cycle"]);
  const strategyChanges = Number(await page.evaluate(() => document.body.dataset.strategyChanges ?? 0));
  await page.selectOption("#strategy-5", "2");
  await page.waitForSelector(`body[data-strategy-changes='${strategyChanges + 1}']`, { timeout: 60000 });
  assert.equal(await page.inputValue("#strategy-5"), "2");

  // The status view of the line-editing grid shows the pictures, and every
  // grid picture of the game decodes.
  await page.selectOption("#rating", "19");
  // Every team's first lines hold specialists (speed, checking), so the status
  // view shows their icons.
  await waitFor("status icons", async () => (await page.$$("#edit-lines img")).length > 0, 60000);
  const pictures = ["HERO", "HERO_FI", "HERO_FR", "BIGS", "SNIP", "BIGH", "MALY", "INJU", "SICK", "SUSP", "HOTT",
    "COLD", "TIRD", ...["hero", "shooter", "sniper", "hitter", "speedster", "injured", "sick", "suspended", "hot",
      "cold", "tired"].map((name) => `icon_${name}`)];
  const decoded = await page.evaluate(async (names) => {
    const shown = [...document.querySelectorAll("#edit-lines img")].map((image) => image.src);
    const sizes = [];
    for (const src of [...shown, ...names.map((name) => `/fe/zyv/images2/common/${name}.gif`)]) {
      const image = new Image();
      image.src = src;
      try {
        await image.decode();
        sizes.push(image.naturalWidth);
      } catch {
        sizes.push(`${src} does not decode`);
      }
    }
    return sizes;
  }, pictures);
  assert.ok(decoded.length > pictures.length);
  for (const size of decoded) assert.equal(size, 16);

  // A player who is not dressed cannot go into a line.
  const undressed = await page.$$eval("#undressed tr", (rows) => rows.length - 1);
  assert.ok(undressed > 0, "best lines leaves spare players");
  const spare = await page.evaluate(() => {
    const options = [...document.querySelectorAll("#player option")];
    const names = [...document.querySelectorAll("#undressed tr")].slice(1).map((row) => row.children[3].textContent);
    return options.find((option) => names.some((name) => option.textContent.includes(name)))?.value;
  });
  assert.ok(spare !== undefined);
  await page.selectOption("#player", spare);
  await page.click("#slot-1-1-1");
  await changed(page, () => page.click("#put"));
  assert.equal(await page.textContent("#message"), "That player is not dressed.");

  // Every roster-grid column sorts both ways.
  const columns = await page.$$eval("#roster th", (cells) => cells.length);
  assert.equal(columns, 24);
  for (let column = 1; column < columns; column += 1) {
    for (const descending of [false, true]) {
      // Sorted once the grid is drawn anew (the old header has left the page),
      // so that the next click reaches the new header.
      const header = await page.locator("#roster th").nth(column).elementHandle();
      await header.click();
      await waitFor(`column ${column} sorted`, async () =>
        !(await header.evaluate((cell) => cell.isConnected)) &&
        sorted(column, await columnTexts(page, column), descending), 30000);
    }
  }
  await page.screenshot({ path: join(SCREENSHOTS, "lines.png") });

  // A new captain: the first-line centre.
  await page.selectOption("#player", await page.evaluate((name) =>
    [...document.querySelectorAll("#player option")].find((o) => o.textContent.includes(name)).value, firstCentre));
  await changed(page, () => page.selectOption("#captaincy", "2"));
  const captain = await page.inputValue("#player");
  await page.click("#back");
  await page.waitForURL(/main\.html$/);
  await page.waitForSelector("body[data-front-end-loaded='1']", { timeout: 60000 });
  await page.click("#quit");
  await page.waitForSelector("#farewell", { timeout: 60000 });
  assert.equal(await game.exited, 0, game.output);
  assert.deepEqual(problems, []);
  await page.close();
  await stopGame(game, true);

  ({ page, problems } = await openTeams(home));
  await chooseTeam(page, 3);
  assert.equal(await page.textContent("#validity"), "6");
  assert.equal(await page.textContent("#slot-1-1-2"), firstCentre);
  await page.selectOption("#player", captain);
  await waitFor("the captain kept", async () => (await page.inputValue("#captaincy")) === "2", 60000);
  // The page's own errors, read before the game goes: a request the page has
  // in flight when the game is killed fails, which is not the page's fault.
  assert.deepEqual(problems, []);
  await page.close();
  await stopGame(game);
  game = null;
});

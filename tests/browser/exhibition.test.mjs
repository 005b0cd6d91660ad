// The exhibition journeys in headless Chromium: the main menu's Exhibition,
// two teams chosen, level, period minutes and tie break, Play: the load page
// shows, the game plays the match headless with the two teams chosen and ends
// with 0. A second journey changes the teams twice and swaps them, sees the
// sides' details and changes their choices before Play; a third follows a
// side's link to the team page.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { SCREENSHOTS, browserSession, openMainMenu, startGame, waitFor } from "./fixture.mjs";

// Short periods, as `make run` plays them.
const RUN_SETTINGS = { GELVARO_PERIOD_SECONDS: "2" };
// Tie break 5: a tie after regulation ends the match.
const TIE_ENDS_MATCH = "5";

const session = browserSession();

// A new game and its exhibition page, set up and ready.
async function openExhibition() {
  const game = await startGame(undefined, RUN_SETTINGS);
  session.games.push(game);
  const { page, problems } = await openMainMenu(session.browser, game);
  await page.click("#exhibition");
  await page.waitForURL(/exhibition\.html$/);
  await page.waitForSelector("body[data-ready='1']");
  return { game, page, problems };
}

const names = async (page) => [await page.textContent("#home-name"), await page.textContent("#away-name")];
const capitals = (teams) => teams.map((team) => team.toUpperCase());

// A side shows a team once its name and overall are read for it.
async function choose(page, side, team) {
  await page.selectOption(`#${side}`, { value: String(team) });
  await page.waitForSelector(`#${side}[data-shown='${team}']`);
}

// One choice at a time: its put is answered by its Changed event, after which
// the page reads the choices back.
async function chooseRules(page, rules) {
  for (const [select, value] of Object.entries(rules)) {
    await page.selectOption(select, { value });
    await waitFor(`${select} read back`, async () => await page.inputValue(select) === value, 10000);
  }
}

// The match start names the two teams, [home, away], in the capitals of the
// set-up block.
async function startedTeams(game) {
  const start = await waitFor("the match start", () => game.output.match(/GameMain - starting (.+) against (.+)\n/) ||
    game.code !== null, 120000);
  assert.ok(Array.isArray(start), game.output.slice(-4000));
  return [start[1], start[2]];
}

test("an exhibition set up on the page is played to its end", { timeout: 600000 }, async () => {
  const { game, page, problems } = await openExhibition();
  await choose(page, "home", 4);
  await choose(page, "away", 9);
  const [home, away] = await names(page);
  assert.ok(home.length > 0 && away.length > 0);
  assert.notEqual(home, away);
  await chooseRules(page, { "#level": "2", "#clock-speed": "5", "#tie-break": TIE_ENDS_MATCH });
  await page.screenshot({ path: join(SCREENSHOTS, "exhibition.png") });

  await page.click("#play");
  // The executor takes the set-up; the tab goes on to the load page, which
  // reports itself (and its second frame) loaded.
  await page.waitForURL(/load\.html/, { timeout: 60000 });
  await page.waitForSelector("h1");
  await waitFor("the load pages", () => /front-end state 3 to 4/.test(game.output), 60000);
  await page.screenshot({ path: join(SCREENSHOTS, "load.png") });
  assert.deepEqual(await startedTeams(game), capitals([home, away]));
  assert.deepEqual(problems, []);

  await waitFor("the end of the match", () => game.code !== null, 480000);
  assert.equal(game.code, 0, game.output.slice(-4000));
  const [homeCapitals, awayCapitals] = capitals([home, away]);
  assert.ok(game.output.includes(`GameMain - played ${homeCapitals} against ${awayCapitals}\n`), game.output.slice(-4000));
});

test("teams changed twice and swapped before Play reach the match swapped", { timeout: 300000 }, async () => {
  const { game, page, problems } = await openExhibition();
  await choose(page, "home", 4);
  await choose(page, "away", 9);
  const [home, away] = await names(page);
  await choose(page, "home", 2);
  assert.notEqual((await names(page))[0], home);
  await choose(page, "home", 4);
  await page.click("#swap");
  await page.waitForSelector("#home[data-shown='9']");
  await page.waitForSelector("#away[data-shown='4']");
  assert.deepEqual(await names(page), [away, home]);

  // The side's details follow its team: logo, rating summary, key players,
  // jerseys, and the team page's address.
  await page.waitForSelector("#home-logo:not(.hidden)");
  assert.match(await page.getAttribute("#home-logo", "src"), /logo09\.gif$/);
  assert.equal(await page.$eval("#home-logo", (logo) => logo.naturalWidth), 48);
  const ratings = await page.$$eval("#home-ratings dd", (values) => values.map((value) => value.textContent));
  assert.equal(ratings.length, 5);
  for (const rating of ratings) assert.ok(Number(rating) >= 50 && Number(rating) <= 99, rating);
  const keyPlayers = await page.$$eval("#home-key-players li", (items) => items.map((item) => item.textContent));
  // Every team's checking specialists rate 40: one to five key players.
  assert.ok(keyPlayers.length >= 1 && keyPlayers.length <= 5, String(keyPlayers));
  assert.ok((await page.$$("#home-jersey option")).length >= 2);
  assert.match(await page.getAttribute("#home-team-page", "href"), /team\.html\?team=9$/);
  // The side values and a pad slot's controller go through the set-up and are read back.
  await chooseRules(page, { "#home-line-change": "1", "#away-shot-aim": "1", "#home-jersey": "1" });
  await chooseRules(page, { "#home-slot-0": "0" });
  assert.equal(await page.inputValue("#away-slot-0"), "6");

  await page.screenshot({ path: join(SCREENSHOTS, "exhibition-details.png") });

  await page.click("#play");
  assert.deepEqual(await startedTeams(game), capitals([away, home]));
  assert.deepEqual(problems, []);
});

test("the team page link leaves the set-up for that team's lines and roster", { timeout: 300000 }, async () => {
  const { page, problems } = await openExhibition();
  await choose(page, "away", 7);
  await page.click("#away-team-page");
  await page.waitForURL(/team\.html\?team=7$/);
  await page.waitForSelector("body[data-team='7']", { timeout: 60000 });
  assert.equal(await page.inputValue("#team"), "7");
  assert.deepEqual(problems, []);
});

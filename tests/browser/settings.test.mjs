// The settings page in headless Chromium: a player sets the music volume, the
// clock speed and the game speed, sees a refused value snap back, goes back to
// the main menu and quits; the next run from the same home shows the values.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { SCREENSHOTS, backAndQuit, launchBrowser, openFromMainMenu, stopGame, waitFor } from "./fixture.mjs";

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

// From the title to the settings page of a new game in home (or a new home).
async function openSettings(home) {
  let page;
  let problems;
  ({ game, page, problems } = await openFromMainMenu(browser, home, "#settings", /settings\.html$/));
  return { page, problems };
}

async function quit(page, problems) {
  assert.equal(await backAndQuit(page, game, problems), 0, game.output);
}

async function set(page, property, value) {
  await page.fill(`#${property}`, String(value));
  await page.dispatchEvent(`#${property}`, "change");
}

const valueOf = (page, property) => page.inputValue(`#${property}`);

test("settings kept across runs, refused values snap back", { timeout: 300000 }, async () => {
  let { page, problems } = await openSettings();
  assert.equal(await page.textContent("h1"), "Settings");
  const home = game.home;
  await set(page, "MusicVolume", 7);
  await set(page, "ClockSpeed", 20);
  await set(page, "GameSpeed", 3);
  await waitFor("the values read back", async () => (await valueOf(page, "MusicVolume")) === "7" &&
    (await valueOf(page, "ClockSpeed")) === "20" && (await valueOf(page, "GameSpeed")) === "3");
  // Refused: the page reads the held value back when the event arrives.
  await set(page, "MusicVolume", 11);
  await waitFor("music volume 7 again", async () => (await valueOf(page, "MusicVolume")) === "7");
  await set(page, "ClockSpeed", 4);
  await waitFor("clock speed 20 again", async () => (await valueOf(page, "ClockSpeed")) === "20");
  // The rules and camera settings are chosen from the manager's lists.
  const labels = (property) => page.$$eval(`#${property} option`, (options) => options.map((o) => o.textContent));
  assert.deepEqual(await labels("TieBreak"), ["Shootout", "Overtime then shootout", "Sudden death",
    "Five-minute overtime", "Ten-minute overtime", "Tie"]);
  assert.deepEqual(await labels("CameraType"), ["Broadcast", "Overhead", "Ice level", "End zone", "Blimp", "Player"]);
  await page.selectOption("#TieBreak", "2");
  await waitFor("tie break 2 held", async () => (await valueOf(page, "TieBreak")) === "2");
  await page.screenshot({ path: join(SCREENSHOTS, "settings.png") });
  await quit(page, problems);
  assert.deepEqual(problems, []);
  await page.close();
  await stopGame(game, true);

  ({ page, problems } = await openSettings(home));
  assert.equal(await valueOf(page, "MusicVolume"), "7");
  assert.equal(await valueOf(page, "ClockSpeed"), "20");
  assert.equal(await valueOf(page, "GameSpeed"), "3");
  await quit(page, problems);
  assert.deepEqual(problems, []);
});

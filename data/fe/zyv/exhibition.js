// The exhibition page: choose the home and away teams (or swap them), see
// their names, overall, logo, rating summary and key players, choose each
// side's jersey, line changes, shot aim and the controllers of its six pad
// slots, go to a team's lines and roster, choose the level, the period minutes
// and the tie break, and Play: the set-up session gets ready and, on
// "ExecuteGame", the page hands the game data and the glean data to the match
// executor and leaves the set-up.
import { CONTROL, call, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, newObject, put, readObject,
  request, showFarewell } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);

const SIDES = ["home", "away"];
// The rating summary's properties and their words.
const RATINGS = [["Scoring", 4698], ["Defense", 4699], ["Checking", 4700], ["Powerplay", 4701], ["Goaltending", 4702]];
const PAD_SLOTS = 6;
const CONTROLLERS = 6;
// The controller of a slot nobody plays.
const NO_CONTROLLER = 6;
// The side values: property, its list and the event that reports a change.
const SIDE_VALUES = [
  ["jersey", "TeamJersey", "JerseyChanged"],
  ["line-change", "LineChange", "LineChangesChanged"],
  ["shot-aim", "ShotAim", "ShotAimChanged"],
];

let manager = 0;
let provider = 0;
let gameData = 0;

const sideIndex = (side) => SIDES.indexOf(side);
const capitalised = (side) => side[0].toUpperCase() + side.slice(1);

// A page object the game fills; its properties once filled, and released.
async function filled(properties, fill) {
  const handle = await newObject(properties);
  await fill({ handle });
  const values = await readObject(handle);
  await request({ op: "release", handle });
  return values;
}

// Each side's details from the template: every data-part gets the id
// "side-part"; the rating summary gets a term and a value per rating.
function buildDetails(side) {
  const details = $("side-details").content.cloneNode(true);
  for (const element of details.querySelectorAll("[data-part]")) element.id = `${side}-${element.dataset.part}`;
  // Listening before any source is set: a logo that loads at once still shows.
  const logo = details.querySelector("[data-part='logo']");
  logo.addEventListener("load", () => logo.classList.remove("hidden"));
  const ratings = details.querySelector("[data-part='ratings']");
  for (const [name, word] of RATINGS) {
    const term = document.createElement("dt");
    term.dataset.word = String(word);
    const value = document.createElement("dd");
    value.id = `${side}-rating-${name}`;
    ratings.append(term, value);
  }
  const slots = details.querySelector("[data-part='slots']");
  for (let slot = 0; slot < PAD_SLOTS; ++slot) {
    const select = document.createElement("select");
    select.id = `${side}-slot-${slot}`;
    slots.append(select);
  }
  $(`${side}-details`).replaceChildren(details);
}

async function showTeamInfo(side) {
  const properties = { sLogoFile: "" };
  for (const [name] of RATINGS) properties[name] = 0;
  const info = await filled(properties, (page) => call(gameData, "GetTeamInfo", [sideIndex(side), page]));
  const logo = $(`${side}-logo`);
  logo.classList.add("hidden");
  logo.src = `images2/logos/${info.sLogoFile}`;
  for (const [name] of RATINGS) $(`${side}-rating-${name}`).textContent = String(info[name]);
}

async function showKeyPlayers(side) {
  const entries = String((await call(gameData, "GetKeyPlayers", [sideIndex(side)])) ?? "").split(",").filter(Boolean);
  const items = [];
  for (const entry of entries) {
    const player = await filled({ sName: "", sPosition: "" },
      (page) => call(gameData, "GetPlayerInfo", [sideIndex(side), Number(entry), page]));
    const item = document.createElement("li");
    item.textContent = `${player.sName} (${player.sPosition})`;
    items.push(item);
  }
  $(`${side}-key-players`).replaceChildren(...items);
}

// The jersey, line-change and shot-aim choices with the side's values.
async function showSideValues(side) {
  const index = sideIndex(side);
  const jerseys = String((await call(gameData, "GetJerseyNames", [index])) ?? "").split(",").filter(Boolean);
  const lists = {
    "jersey": jerseys.map((name, number) => [number, name]),
    "line-change": listPairs(await call(gameData, "GetLineChangeList")),
    "shot-aim": listPairs(await call(gameData, "GetShotAimList")),
  };
  for (const [part, property] of SIDE_VALUES)
    fillSelect($(`${side}-${part}`), lists[part], await get(gameData, property, [index]));
}

async function showSlots() {
  const properties = {};
  for (const side of SIDES)
    for (let slot = 0; slot < PAD_SLOTS; ++slot) properties[`${side}Slot${slot}Control`] = 0;
  const slots = await filled(properties, (page) => call(gameData, "GetSlotControllers", [page]));
  const computer = await call(CONTROL, "GetLocalizedText", [0, 4707, 0]);
  const choices = [[NO_CONTROLLER, computer], ...Array.from({ length: CONTROLLERS }, (_, n) => [n, String(n + 1)])];
  for (const side of SIDES)
    for (let slot = 0; slot < PAD_SLOTS; ++slot) {
      const select = $(`${side}-slot-${slot}`);
      fillSelect(select, choices, slots[`${side}Slot${slot}Control`]);
      select.dataset.controller = select.value;
    }
}

async function showSide(side) {
  const team = await get(gameData, side === "home" ? "HomeTeam" : "AwayTeam");
  $(side).value = String(team);
  $(`${side}-name`).textContent = await call(manager, "GetTeamFullName", [team]);
  $(`${side}-overall`).textContent = String(await call(manager, "GetTeamOverall", [team]));
  $(`${side}-team-page`).href = `team.html?team=${team}`;
  await showTeamInfo(side);
  await showKeyPlayers(side);
  await showSideValues(side);
  $(side).dataset.shown = String(team);
}

async function showRules() {
  $("level").value = String(await get(gameData, "Level"));
  $("clock-speed").value = String(await get(gameData, "ClockSpeed"));
  $("tie-break").value = String(await get(gameData, "TieBreak"));
}

// The manager's list of the tie-break modes; the mode numbers while it gives none.
async function tieBreakModes() {
  try {
    const modes = listPairs(await call(manager, "GetTieBreakList"));
    if (modes.length > 0) return modes;
  } catch {
    // no list from this manager
  }
  return [0, 1, 2, 3, 4, 5].map((mode) => [mode, String(mode)]);
}

// The executor starts the match with the set-up; the page then leaves it and
// the tab goes on to the page the game shows now: the load page.
async function execute() {
  const glean = (await get(provider, "GleanDataInterface")).handle;
  const executors = (await get(CONTROL, "ExecutorServerInterface")).handle;
  await call(executors, "LoadExecutorInternal", [0]);
  const executor = (await get(executors, "ExecutorDispatch")).handle;
  await call(executor, "ExecuteGame", [{ handle: gameData }, { handle: glean }]);
  await call(provider, "ExitSetup", [0]);
  document.body.dataset.started = "1";
  window.location.assign("/");
}

// Events come with the replies; reads run after the put's own reply.
const later = (fn) => () => { setTimeout(fn, 0); };
const handlers = {
  HomeTeamChanged: later(() => showSide("home")),
  AwayTeamChanged: later(() => showSide("away")),
  LevelChanged: later(showRules),
  ClockSpeedChanged: later(showRules),
  TieBreakChanged: later(showRules),
  ControlsChanged: later(showSlots),
  StartGame: () => {},
  ExecuteGame: later(execute),
};
for (const side of SIDES)
  for (const [, , event] of SIDE_VALUES) handlers[`${capitalised(side)}${event}`] = later(() => showSideValues(side));
const table = await eventTable(handlers);
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
for (const side of SIDES) buildDetails(side);
await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
manager = (await get(league, "ManagerInterface")).handle;
provider = (await get(league, "ProviderInterface")).handle;
await call(provider, "EnterSetup");
gameData = (await get(provider, "GameDataInterface")).handle;

const teams = listPairs(await call(manager, "GetTeamList"));
fillSelect($("home"), teams);
fillSelect($("away"), teams);
fillSelect($("level"), [0, 1, 2, 3].map((level) => [level, String(level + 1)]));
fillSelect($("clock-speed"), Array.from({ length: 16 }, (_, n) => [n + 5, String(n + 5)]));
fillSelect($("tie-break"), await tieBreakModes());
await showSide("home");
await showSide("away");
await showRules();
await showSlots();

$("home").addEventListener("change", () => put(gameData, "HomeTeam", Number($("home").value)));
$("away").addEventListener("change", () => put(gameData, "AwayTeam", Number($("away").value)));
$("level").addEventListener("change", () => put(gameData, "Level", Number($("level").value)));
$("clock-speed").addEventListener("change", () => put(gameData, "ClockSpeed", Number($("clock-speed").value)));
$("tie-break").addEventListener("change", () => put(gameData, "TieBreak", Number($("tie-break").value)));
for (const side of SIDES) {
  const index = sideIndex(side);
  for (const [part, property] of SIDE_VALUES)
    $(`${side}-${part}`).addEventListener("change", () => put(gameData, property, Number($(`${side}-${part}`).value),
      [index]));
  for (let slot = 0; slot < PAD_SLOTS; ++slot) {
    const select = $(`${side}-slot-${slot}`);
    select.addEventListener("change", () => {
      const chosen = Number(select.value);
      if (chosen === NO_CONTROLLER)
        call(gameData, "RemoveControllerFromSlot", [index, Number(select.dataset.controller), slot]);
      else call(gameData, "SetControllerToSlot", [index, chosen, slot]);
    });
  }
  // The team page edits the lines and roster outside the set-up: it is left first.
  $(`${side}-team-page`).addEventListener("click", async (event) => {
    event.preventDefault();
    const address = $(`${side}-team-page`).href;
    await call(provider, "ExitSetup", [0]);
    window.location.assign(address);
  });
}
$("swap").addEventListener("click", async () => {
  await call(gameData, "SwapTeams");
  await showSide("home");
  await showSide("away");
});
$("play").addEventListener("click", () => {
  $("play").disabled = true;
  call(gameData, "ReadyGame");
});
for (const [id, page] of [["back", "main.html"], ["statistics", "stats.html"], ["trades", "trades.html"]]) {
  $(id).addEventListener("click", async () => {
    await call(provider, "ExitSetup", [0]);
    window.location.assign(page);
  });
}
$("play").disabled = false;
document.body.dataset.ready = "1";
eventLoop(showFarewell);

// The exhibition page: choose the home and away teams (or swap them), see
// their names and overall, choose the level and the period minutes, and Play:
// the set-up session gets ready and, on "ExecuteGame", the page hands the game
// data and the glean data to the match executor and leaves the set-up.
import { CONTROL, call, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, put, showFarewell } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);

let manager = 0;
let provider = 0;
let gameData = 0;

async function showSide(side) {
  const team = await get(gameData, side === "home" ? "HomeTeam" : "AwayTeam");
  $(side).value = String(team);
  $(`${side}-name`).textContent = await call(manager, "GetTeamFullName", [team]);
  $(`${side}-overall`).textContent = String(await call(manager, "GetTeamOverall", [team]));
  $(side).dataset.shown = String(team);
}

async function showRules() {
  $("level").value = String(await get(gameData, "Level"));
  $("clock-speed").value = String(await get(gameData, "ClockSpeed"));
}

// The executor starts the match with the set-up; the page then leaves it.
async function execute() {
  const glean = (await get(provider, "GleanDataInterface")).handle;
  const executors = (await get(CONTROL, "ExecutorServerInterface")).handle;
  await call(executors, "LoadExecutorInternal", [0]);
  const executor = (await get(executors, "ExecutorDispatch")).handle;
  await call(executor, "ExecuteGame", [{ handle: gameData }, { handle: glean }]);
  await call(provider, "ExitSetup", [0]);
  document.body.dataset.started = "1";
}

// Events come with the replies; reads run after the put's own reply.
const later = (fn) => () => { setTimeout(fn, 0); };
const table = await eventTable({
  HomeTeamChanged: later(() => showSide("home")),
  AwayTeamChanged: later(() => showSide("away")),
  LevelChanged: later(showRules),
  ClockSpeedChanged: later(showRules),
  StartGame: () => {},
  ExecuteGame: later(execute),
});
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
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
await showSide("home");
await showSide("away");
await showRules();

$("home").addEventListener("change", () => put(gameData, "HomeTeam", Number($("home").value)));
$("away").addEventListener("change", () => put(gameData, "AwayTeam", Number($("away").value)));
$("level").addEventListener("change", () => put(gameData, "Level", Number($("level").value)));
$("clock-speed").addEventListener("change", () => put(gameData, "ClockSpeed", Number($("clock-speed").value)));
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

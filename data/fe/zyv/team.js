// The team page: choose a team, see its roster and season, edit its lines
// (best lines, automatic fill, clearing, putting a player in a place,
// swapping two places), dress players, give jerseys and captaincy, and set
// the strategy values. Every change goes to the exhibition manager at once
// and the page reads the team again; leaving saves the league.
import { CONTROL, call, drawGrid, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, newObject, put, readObject,
  request, showFarewell, word } from "./gelvaro.js";

// Line types with how many lines (numbers) and places (positions) each shows;
// the goalies' type counts its places by number.
const LINE_TYPES = [
  { type: 1, numbers: 4, positions: 3 }, { type: 2, numbers: 3, positions: 2 },
  { type: 3, numbers: 2, positions: 5 }, { type: 4, numbers: 2, positions: 4 },
  { type: 5, numbers: 2, positions: 4 }, { type: 6, numbers: 2, positions: 3 },
  { type: 7, numbers: 1, positions: 2 }, { type: 8, numbers: 1, positions: 5 },
  { type: 9, numbers: 2, positions: 1 }, { type: 10, numbers: 1, positions: 5 },
];
// Each strategy value with the manager's list of its choices (none: a number).
const STRATEGY = [
  ["OffensiveStrategy", [1], "GetOffensiveStrategyList"], ["OffensiveStrategy", [2], "GetOffensiveStrategyList"],
  ["OffensiveStrategy", [3], "GetOffensiveStrategyList"], ["OffensiveStrategy", [4], "GetOffensiveStrategyList"],
  ["DefensiveStrategy", [], "GetDefensiveStrategyList"], ["PPStrategy", [], "GetPPStrategyList"],
  ["PKStrategy", [], "GetPKStrategyList"], ["DefensiveForecheck", [], "GetDefensiveForecheckList"],
  ["DefensivePressure", []], ["OffensivePressure", []],
];
const strategyLists = {};

let manager = 0;
let team = 0;
let grids = {};
let players = [];  // by roster position: {id, name, position, dressed, jersey, captaincy}
let chosen = [];   // the selected places, newest last: {type, number, position}

const $ = (id) => document.getElementById(id);

async function readPlayers() {
  const read = [];
  for (let pos = 0; ; pos += 1) {
    const info = await newObject({ nPlayerID: 0, sPosition: "", nDressed: false, nJersey: 0, nCaptaincy: 0 });
    await call(manager, "GetPlayerRosterInfo", [team, pos, { handle: info }]);
    const row = await readObject(info);
    await request({ op: "release", handle: info });
    if (row.nPlayerID < 0) break;
    const name = await call(manager, "GetPlayerShortName", [row.nPlayerID]);
    read.push({ id: row.nPlayerID, name, position: row.sPosition, dressed: row.nDressed,
      jersey: row.nJersey, captaincy: row.nCaptaincy });
  }
  // Swapped in whole: a player panel drawn meanwhile reads a complete list.
  players = read;
  const current = $("player").value;
  fillSelect($("player"), players.map((p, pos) => [pos, `${p.jersey} ${p.name} (${p.position})`]));
  if (current !== "" && Number(current) < players.length) $("player").value = current;
}

function placeKey(place) {
  return `${place.type}-${place.number}-${place.position}`;
}

async function drawSlots() {
  const box = $("slots");
  const sections = [];
  for (const [index, lineType] of LINE_TYPES.entries()) {
    const section = document.createElement("div");
    section.className = "line-type";
    const title = document.createElement("h3");
    title.textContent = await word(4680 + index);
    section.append(title);
    for (let number = 1; number <= lineType.numbers; number += 1) {
      const row = document.createElement("div");
      for (let position = 1; position <= lineType.positions; position += 1) {
        const place = { type: lineType.type, number, position };
        const pos = await call(manager, "LineEntry", [team, place.type, number, position]);
        const button = document.createElement("button");
        button.className = "slot";
        button.id = `slot-${placeKey(place)}`;
        button.textContent = pos >= 0 && players[pos] ? players[pos].name : "-";
        if (chosen.some((c) => placeKey(c) === placeKey(place))) button.classList.add("chosen");
        button.addEventListener("click", () => {
          chosen = [...chosen.filter((c) => placeKey(c) !== placeKey(place)), place].slice(-2);
          for (const other of document.querySelectorAll(".slot.chosen")) other.classList.remove("chosen");
          for (const c of chosen) $(`slot-${placeKey(c)}`)?.classList.add("chosen");
        });
        row.append(button);
      }
      section.append(row);
    }
    sections.push(section);
  }
  box.replaceChildren(...sections);
  $("validity").textContent = String(await call(manager, "CheckLinesAreValid", [team]));
}

async function drawGrids() {
  const filter = Number($("filter").value) || 0;
  await call(manager, "InitRosterGrid", [filter, { handle: grids.roster }]);
  await call(manager, "FillRosterGrid", [team, filter, { handle: grids.roster }]);
  await drawGrid($("roster"), grids.roster);
  const rating = Number($("rating").value) || 0;
  for (const [key, fill] of [["lines", "FillEditLinesRosterGrid"], ["undressed", "FillEditUndressedRosterGrid"]]) {
    await call(manager, "InitEditLinesRosterGrid", [rating, 0, { handle: grids[key] }]);
    await call(manager, fill, [team, rating, 0, { handle: grids[key] }]);
  }
  await drawGrid($("edit-lines"), grids.lines);
  await drawGrid($("undressed"), grids.undressed);
}

async function drawPlayer() {
  const pos = Number($("player").value);
  const player = players[pos];
  if (Number.isNaN(pos) || !player) return;
  fillSelect($("dressing"), listPairs(await call(manager, "GetIsDressedList", [team, pos])), player.dressed ? 1 : 0);
  fillSelect($("jersey"), listPairs(await call(manager, "GetAvailableJerseyNumberList", [team, pos])),
    player.jersey);
  fillSelect($("captaincy"), [[0, await word(2257)], [1, await word(1423)], [2, await word(1422)]],
    player.captaincy);
  $("captains").textContent = listPairs(await call(manager, "GetCaptaincyList", [team, pos]))
    .map(([, label]) => label).join(", ");
}

async function drawStrategy() {
  const box = $("strategy");
  const rows = [];
  for (const [index, [property, args, list]] of STRATEGY.entries()) {
    const label = document.createElement("label");
    const name = document.createElement("span");
    name.textContent = property.replace(/([a-z])([A-Z])/g, "$1 $2") + (args.length ? ` ${args[0]}` : "");
    let input;
    if (list) {
      strategyLists[list] ??= listPairs(await call(manager, list));
      input = document.createElement("select");
      fillSelect(input, strategyLists[list]);
    } else {
      input = document.createElement("input");
      input.type = "number";
    }
    input.id = `strategy-${index}`;
    input.value = String(await get(manager, property, [team, ...args]));
    input.addEventListener("change", async () => {
      await put(manager, property, Math.trunc(Number(input.value)) || 0, [team, ...args]);
      input.value = String(await get(manager, property, [team, ...args]));
      document.body.dataset.strategyChanges = String(Number(document.body.dataset.strategyChanges ?? 0) + 1);
    });
    label.append(name, input);
    rows.push(label);
  }
  box.replaceChildren(...rows);
}

async function drawPerformance() {
  const rows = (fields) => Object.fromEntries([0, 1, 2, 3].map((n) => [String(n), { ...fields }]));
  const handle = await newObject({ Games: null, Wins: null, Losses: null, Ties: null, OTLosses: null, Points: null,
    GF: null, GA: null, PP: null, PK: null, Stars: rows({ PlayerID: "", Stars: 0 }),
    TopScorers: rows({ PlayerID: "", Games: 0, Goals: 0, Assists: 0, Points: 0 }) });
  await call(manager, "GetTeamPerformance", [team, { handle }]);
  const read = await readObject(handle);
  await request({ op: "release", handle });
  const box = $("performance");
  if (read.Games === null || read.Games === undefined) {
    box.textContent = "-";
    return;
  }
  box.textContent = `${read.Games} GP, ${read.Wins}-${read.Losses}-${read.Ties}-${read.OTLosses}, ` +
    `${read.Points} PTS, PP ${read.PP}, PK ${read.PK}`;
}

async function refresh() {
  $("overall").textContent = `${await call(manager, "GetTeamFullName", [team])} ` +
    `(${await call(manager, "GetTeamOverall", [team])})`;
  await readPlayers();
  await drawGrids();
  await drawSlots();
  await drawPlayer();
  await drawStrategy();
  await drawPerformance();
  document.body.dataset.team = String(team);
}

async function change(fn) {
  $("message").textContent = "";
  const refusal = await fn();
  if (refusal) $("message").textContent = refusal;
  await refresh();
  document.body.dataset.changes = String(Number(document.body.dataset.changes ?? 0) + 1);
}

const table = await eventTable({ AllLinesChanged: () => {} });
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
manager = (await get(league, "ManagerInterface")).handle;
const provider = (await get(league, "ProviderInterface")).handle;
const gameData = (await get(provider, "GameDataInterface")).handle;
for (const key of ["roster", "lines", "undressed"]) grids[key] = (await request({ op: "newGrid" })).result.handle;

// A team named in the address ("team.html?team=N", from the exhibition page) is shown first.
fillSelect($("team"), listPairs(await call(gameData, "GetTeamList", [0])),
  new URLSearchParams(window.location.search).get("team") ?? undefined);
if ($("team").selectedIndex < 0) $("team").selectedIndex = 0;
team = Number($("team").value) || 0;
fillSelect($("filter"), listPairs(await call(manager, "GetPlayerPositionList")), 0);
fillSelect($("rating"), listPairs(await call(manager, "GetAttributeList", [0])), 0);
await refresh();

$("team").addEventListener("change", async () => {
  team = Number($("team").value);
  chosen = [];
  await refresh();
});
$("filter").addEventListener("change", drawGrids);
$("rating").addEventListener("change", drawGrids);
$("player").addEventListener("change", drawPlayer);
$("best").addEventListener("click", () => change(() => call(manager, "BestLines", [team])));
$("autofill").addEventListener("click", () => change(() => call(manager, "AutoFillLines", [team])));
$("clear").addEventListener("click", () => change(() => call(manager, "ClearAllLines", [team])));
const place = (c) => [c.type, c.number, c.position];
$("put").addEventListener("click", () => change(async () => {
  const last = chosen.at(-1);
  if (!last) return "";
  return call(manager, "ChangeLineEntry", [team, ...place(last), Number($("player").value)]);
}));
$("swap").addEventListener("click", () => change(async () => {
  if (chosen.length < 2) return "";
  return call(manager, "SwapLineEntry", [team, ...place(chosen[0]), ...place(chosen[1])]);
}));
$("clear-place").addEventListener("click", () => change(async () => {
  const last = chosen.at(-1);
  if (last) await call(manager, "ClearLineEntry", [team, ...place(last)]);
  return "";
}));
$("dressing").addEventListener("change", () => change(() =>
  call(manager, "EditLinesSetDressed", [team, Number($("player").value), Number($("dressing").value)])));
$("jersey").addEventListener("change", () => change(() =>
  call(manager, "EditLinesSetJerseyNumber", [team, Number($("player").value), Number($("jersey").value)])));
$("captaincy").addEventListener("change", () => change(() =>
  call(manager, "EditLinesSetCaptaincy", [team, Number($("player").value), Number($("captaincy").value)])));
$("back").addEventListener("click", async () => {
  await call(manager, "Save");
  window.location.assign("main.html");
});
document.body.dataset.ready = "1";
eventLoop(showFarewell);

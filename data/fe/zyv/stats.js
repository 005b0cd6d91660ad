// The statistics page: the team statistics grid of the league by view
// (whole league, a conference, a division) and mode, and the player
// statistics grid by team, position and mode; each can be saved to a
// numbered file of the user folder. Header clicks sort through the game's
// comparators.
import { CONTROL, call, drawGrid, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, request, showFarewell,
  word } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);

// The main league's tree in pre-order: the root, then each of the two
// conferences followed by its three divisions.
const CONFERENCE_NODES = [1, 5];
const DIVISION_NODES = [2, 3, 4, 6, 7, 8];

let manager = 0;
const grids = {};

// Counts the page's refills, so that a test waits for the next one.
function drawn() {
  document.body.dataset.fills = String(Number(document.body.dataset.fills ?? 0) + 1);
}

async function fillTeams() {
  await call(manager, "FillTeamStatsGrid", [Number($("view").value), 0, Number($("team-mode").value),
    { handle: grids.teams }]);
  await drawGrid($("team-grid"), grids.teams);
  drawn();
}

async function fillPlayers() {
  const position = Number($("position").value);
  await call(manager, "InitPlayerStatsGrid", [position, { handle: grids.players }]);
  await call(manager, "FillPlayerStatsGrid", [Number($("player-team").value), position, 0,
    Number($("player-mode").value), { handle: grids.players }]);
  await drawGrid($("player-grid"), grids.players);
  drawn();
}

async function save(member, grid, message) {
  $(message).textContent = await call(manager, member, [{ handle: grid }]);
  document.body.dataset.saves = String(Number(document.body.dataset.saves ?? 0) + 1);
}

const table = await eventTable({});
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
manager = (await get(league, "ManagerInterface")).handle;
grids.teams = (await request({ op: "newGrid" })).result.handle;
grids.players = (await request({ op: "newGrid" })).result.handle;

const views = [[0, await word(4716)]];
for (const [index, label] of listPairs(await call(manager, "GetConfDivList", [1])))
  views.push([CONFERENCE_NODES[Number(index)], label]);
for (const [index, label] of listPairs(await call(manager, "GetConfDivList", [2])))
  views.push([DIVISION_NODES[Number(index)], label]);
fillSelect($("view"), views, 0);
const modes = listPairs(await call(manager, "GetStatsModeList"));
fillSelect($("team-mode"), modes);
fillSelect($("player-mode"), modes);
fillSelect($("player-team"), listPairs(await call(manager, "GetPlayerStatsTeamList")));
fillSelect($("position"), listPairs(await call(manager, "GetPlayerPositionList")), 0);
await call(manager, "InitTeamStatsGrid", [{ handle: grids.teams }]);
await fillTeams();
await fillPlayers();

for (const id of ["view", "team-mode"]) $(id).addEventListener("change", fillTeams);
for (const id of ["player-team", "position", "player-mode"]) $(id).addEventListener("change", fillPlayers);
$("save-teams").addEventListener("click", () => save("SaveTeamStatsGrid", grids.teams, "team-message"));
$("save-players").addEventListener("click", () => save("SavePlayerStatsGrid", grids.players, "player-message"));
$("back").addEventListener("click", () => window.location.assign("exhibition.html"));
document.body.dataset.ready = "1";
eventLoop(showFarewell);

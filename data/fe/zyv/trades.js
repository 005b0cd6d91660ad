// The trade page: two sides, each a team or the free-agent pool (10000) with
// its trade grid (a team's draft picks, then its players of the filter), and
// up to three items a side taken from the grid's selected row. Propose hands
// the deal to the exhibition manager and shows the answer's word.
import { CONTROL, call, drawGrid, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, request, showFarewell,
  word } from "./gelvaro.js";

const $ = (id) => document.getElementById(id);
const SIDES = [0, 1];
const SLOTS = 3;
// The answer of a proposal and the word that says it.
const RESULT_WORDS = { 0: 4722, 1: 4723, 2: 4724, 5: 4725, 7: 4726, 9: 4727 };

let manager = 0;
const grids = [];
const offers = [[], []];  // per side: {isPick, id, round, pickTeam, label}

function done(key) {
  document.body.dataset[key] = String(Number(document.body.dataset[key] ?? 0) + 1);
}

async function fillSide(side) {
  const grid = grids[side];
  await call(manager, "FillTradeRosterGrid", [Number($(`team-${side}`).value), Number($(`filter-${side}`).value), 0,
    { handle: grid }]);
  await drawGrid($(`grid-${side}`), grid);
}

function drawOffer(side) {
  $(`offer-${side}`).replaceChildren(...offers[side].map((item) => {
    const entry = document.createElement("li");
    entry.textContent = item.label;
    return entry;
  }));
}

async function chooseTeam(side) {
  offers[side] = [];
  drawOffer(side);
  await fillSide(side);
  done("fills");
}

// The side's selected grid row becomes its next item.
async function addSelected(side) {
  const grid = (await request({ op: "readGrid", handle: grids[side] })).result;
  const row = grid.rows[grid.selection[0]];
  if (!row || offers[side].length >= SLOTS) return;
  const isPick = row[0].value === "0";
  const item = isPick
    ? { isPick, round: Number(row[1].value), pickTeam: Number(row[2].value), label: row[3].text }
    : { isPick, id: Number(row[1].value), label: row[3].text };
  const same = (other) => other.isPick === item.isPick && other.id === item.id && other.round === item.round &&
    other.pickTeam === item.pickTeam;
  if (!offers[side].some(same)) offers[side].push(item);
  drawOffer(side);
  done("adds");
}

// The proposal as the game reads it: "TradeSide" with sides "0" and "1".
function proposal() {
  const side = (n) => {
    const player = {};
    for (let slot = 0; slot < SLOTS; ++slot) {
      const item = offers[n][slot];
      player[String(slot)] = !item ? { Valid: 0 }
        : item.isPick ? { Valid: 1, IsDraftPick: 1, DraftRound: item.round, DraftTeamID: item.pickTeam }
          : { Valid: 1, IsDraftPick: 0, PlayerID: item.id };
    }
    return { TeamID: Number($(`team-${n}`).value), Player: player };
  };
  return { TradeSide: { 0: side(0), 1: side(1) } };
}

async function propose() {
  const handle = (await request({ op: "newObject", properties: proposal() })).result.handle;
  const result = await call(manager, "ProposeTrade", [{ handle }]);
  await request({ op: "release", handle });
  $("result").textContent = RESULT_WORDS[result] ? await word(RESULT_WORDS[result]) : String(result);
  document.body.dataset.result = String(result);
  for (const side of SIDES) {
    offers[side] = [];
    drawOffer(side);
    await fillSide(side);
  }
  done("proposals");
}

const table = await eventTable({});
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);
await labelPage();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
manager = (await get(league, "ManagerInterface")).handle;
const filters = listPairs(await call(manager, "GetPlayerPositionList"));
const teams = listPairs(await call(manager, "GetTradeCreatorTeamList"));
teams.push(["10000", await word(48)]);
for (const side of SIDES) {
  grids[side] = (await request({ op: "newGrid" })).result.handle;
  await call(manager, "InitTradeRosterGrid", [0, 0, { handle: grids[side] }]);
  fillSelect($(`team-${side}`), teams, teams[side]?.[0]);
  fillSelect($(`filter-${side}`), filters, 0);
  await fillSide(side);
  $(`team-${side}`).addEventListener("change", () => chooseTeam(side));
  $(`filter-${side}`).addEventListener("change", () => chooseTeam(side));
  $(`add-${side}`).addEventListener("click", () => addSelected(side));
  $(`clear-${side}`).addEventListener("click", () => { offers[side] = []; drawOffer(side); });
}
$("propose").addEventListener("click", propose);
$("back").addEventListener("click", () => window.location.assign("exhibition.html"));
document.body.dataset.ready = "1";
eventLoop(showFarewell);

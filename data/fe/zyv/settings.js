// The settings page: presentation settings, rules and the AI options of the
// current difficulty, reached through the exhibition league's manager. Every
// change is put at once; the page reads a value again when its event arrives,
// so a refused value snaps back. Leaving saves the exhibition league, which
// holds the rules and the AI options.
import { CONTROL, call, eventLoop, eventTable, fillSelect, get, labelPage, listPairs, put, showFarewell } from
  "./gelvaro.js";

const PRESENTATION = ["OnPlayerDetail", "OffPlayerDetail", "OnArenaDetail", "OffArenaDetail", "CameraType",
  "AutoZoom", "BreakawayCam", "OnPlayCam", "ControlIndicator", "AttributeIndicator", "ClockDisplay", "EmotionMeter",
  "ShotMeter", "PuckShadow", "MusicVolume", "SFXVolume", "CrowdVolume", "PlayByPlayVolume", "SpeechVolume"];
const RULES = ["Level", "ClockSpeed", "Penalties", "Fighting", "Offsides", "Icing", "TwoLinePass", "Injuries",
  "RefType", "RinkType", "TieBreak", "MinorPenalty", "UseHero"];
const AI_OPTIONS = ["GameSpeed", "PuckControl", "Fatigue", "InjuriesLevel", "FightDifficulty", "BurstPercent",
  "FatigueRecovery", "Acceleration", "HitPower", "HitDifficulty", "HitstickEffect", "Aggression", "PokeEffect",
  "ShotAccuracy", "ShotPower", "PassAssist", "PassSpeed", "SaucerPassSpeed", "PassInterceptions", "PassFrequency",
  "DumpSpeed", "SoftDumpHeight", "SoftDumpSpeed", "DumpHeight", "DumpFrequency", "PuckFriction", "GlassBreak",
  "PuckElasticity", "PuckGravity", "ShotBlocking", "HookEffect"];

// Events whose name is not the property's followed by "Changed".
const EVENT_PROPERTIES = {
  PlayCamChanged: ["OnPlayCam"],
  ControlIndicatorChanged: ["ControlIndicator", "AttributeIndicator"],
  LevelChanged: ["Level"],
  PlayerAccelerationChanged: ["Acceleration"],
  AIOptionsChanged: ["Level", ...AI_OPTIONS],
  GameRulesChanged: RULES,
  ResolutionChanged: ["Resolution"],
};

let settings = 0;

const spaced = (name) => name.replace(/([a-z])([A-Z])/g, "$1 $2");

async function read(property) {
  const element = document.getElementById(property);
  if (element) element.value = String(await get(settings, property));
}

async function readAll(properties) {
  for (const property of properties) await read(property);
}

async function resolutions() {
  const list = String((await call(settings, "GetResolutionList")) ?? "").split(",");
  const select = document.getElementById("Resolution");
  const options = [];
  for (let i = 0; i + 1 < list.length; i += 2) {
    const option = document.createElement("option");
    option.value = list[i];
    option.textContent = list[i + 1];
    options.push(option);
  }
  select.replaceChildren(...options);
}

function aiOptionInputs() {
  const box = document.getElementById("ai-options");
  box.replaceChildren(...AI_OPTIONS.map((property) => {
    const label = document.createElement("label");
    const name = document.createElement("span");
    name.textContent = spaced(property);
    const input = document.createElement("input");
    input.type = "number";
    input.id = property;
    label.append(name, input);
    return label;
  }));
}

const handlers = {};
for (const property of [...PRESENTATION, ...RULES, ...AI_OPTIONS]) {
  handlers[`${property}Changed`] = () => read(property);
}
for (const [event, properties] of Object.entries(EVENT_PROPERTIES)) {
  handlers[event] = () => readAll(properties);
}
// Events are delivered with the replies; reads run after the put's own reply.
const table = await eventTable(Object.fromEntries(Object.entries(handlers).map(([event, handler]) =>
  [event, () => { setTimeout(handler, 0); }])));
await call(CONTROL, "RemoveGlobalEventTable");
await call(CONTROL, "SetGlobalEventTable", [{ handle: table }]);

await labelPage();
aiOptionInputs();
const server = (await get(CONTROL, "LeagueServerInterface")).handle;
await call(server, "LoadLeagueInternal", [0, ""]);
const league = (await get(server, "LeagueDispatch")).handle;
const manager = (await get(league, "ManagerInterface")).handle;
settings = (await get(manager, "SettingsInterface")).handle;
// The settings whose choices the manager lists.
const LISTS = { CameraType: "GetCameraTypeList", ControlIndicator: "GetControlIndicatorList",
  RefType: "GetRefTypeList", RinkType: "GetRinkTypeList", TieBreak: "GetTieBreakList",
  MinorPenalty: "GetMinorPenaltyList" };
for (const [property, member] of Object.entries(LISTS))
  fillSelect(document.getElementById(property), listPairs(await call(manager, member)));

await resolutions();
await readAll(["Resolution", ...PRESENTATION, ...RULES, ...AI_OPTIONS]);
for (const property of ["Resolution", ...PRESENTATION, ...RULES, ...AI_OPTIONS]) {
  document.getElementById(property).addEventListener("change", (event) => {
    put(settings, property, Math.trunc(Number(event.target.value)) || 0);
  });
}
document.getElementById("restore-rules").addEventListener("click", () => call(settings, "RestoreDefaultRules"));
document.getElementById("restore-ai").addEventListener("click", () => call(settings, "RestoreDefaultAIOptions"));
document.getElementById("back").addEventListener("click", async () => {
  await call(manager, "Save");
  window.location.assign("main.html");
});
document.body.dataset.ready = "1";
eventLoop(showFarewell);

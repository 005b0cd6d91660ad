// The controllers page: the keyboard and the attached pads; for the chosen
// device its eleven actions with their keys or buttons. Choosing an action
// waits for a key or a button to press (the page hands its keys to the game);
// the device can go back to its defaults, and is saved to the player's profile.
import {
  CONTROL, call, deviceObject, eventLoop, eventTable, forwardKeys, labelPage, menuSounds, newObject, readObject,
  request, showFarewell, word,
} from "./gelvaro.js";

const ACTIONS = 11;
const FIRST_ACTION_WORD = 3550;

const device = await deviceObject();
const select = document.getElementById("device");
const prompt = document.getElementById("prompt");
const saved = document.getElementById("saved");
const actionNames = [];

async function showActions() {
  const holder = await newObject(Object.fromEntries(
    Array.from({ length: ACTIONS }, (_, i) => [`Action${i + 1}`, ""])));
  await call(device, "GetInputDeviceConfig", [Number(select.value), { handle: holder }]);
  const shown = await readObject(holder);
  await request({ op: "release", handle: holder });
  const rows = [];
  for (let i = 0; i < ACTIONS; ++i) {
    const row = document.createElement("tr");
    const name = document.createElement("td");
    name.textContent = actionNames[i];
    const value = document.createElement("td");
    value.className = "binding";
    value.id = `action${i + 1}`;
    value.textContent = String(shown[`Action${i + 1}`] ?? "");
    const change = document.createElement("td");
    const button = document.createElement("button");
    button.textContent = actionNames[i];
    button.className = "configure";
    button.dataset.action = String(i);
    button.addEventListener("click", async () => {
      saved.classList.add("hidden");
      prompt.classList.remove("hidden");
      await call(device, "ConfigureInputDeviceItem", [Number(select.value), i]);
    });
    change.append(button);
    row.append(name, value, change);
    rows.push(row);
  }
  // Gone once the game's farewell has replaced the page.
  document.getElementById("actions")?.replaceChildren(...rows);
  document.body.dataset.actionsShown = String(Number(document.body.dataset.actionsShown ?? 0) + 1);
}

const table = await eventTable({
  ControlConfigChanged: async () => {
    prompt.classList.add("hidden");
    await showActions();
  },
});
await call(CONTROL, "SetLocalEventTable", [{ handle: table }]);
await labelPage();
for (let i = 0; i < ACTIONS; ++i) actionNames.push(await word(FIRST_ACTION_WORD + i));

const list = await newObject({ keyboard: 0 });
await call(device, "GetInputDevices", [{ handle: list }]);
const devices = await readObject(list);
const options = [[0, document.getElementById("keyboard-name").textContent]];
for (let n = 1; n <= 5; ++n)
  if (devices[`joystick${n}`]) options.push([n, String(devices[`joystick${n}Name`] ?? `${n}`)]);
select.replaceChildren(...options.map(([value, label]) => {
  const option = document.createElement("option");
  option.value = String(value);
  option.textContent = label;
  return option;
}));
select.addEventListener("change", async () => {
  await call(device, "CancelConfigureInputDevice");
  prompt.classList.add("hidden");
  await showActions();
});
document.getElementById("defaults").addEventListener("click", () => call(device, "DefaultInputDeviceConfig", [Number(select.value)]));
document.getElementById("save").addEventListener("click", async () => {
  const reply = await request({ op: "call", handle: device, name: "SaveInputDeviceConfig", args: [Number(select.value)] });
  saved.classList.remove("hidden");
  document.body.dataset.saved = String(reply.hresult);
});
document.getElementById("back").addEventListener("click", async () => {
  await call(device, "CancelConfigureInputDevice");
  await call(CONTROL, "RemoveLocalEventTable");
  window.location.assign("main.html");
});
forwardKeys();
await showActions();
await menuSounds();
document.body.dataset.ready = "1";
eventLoop(showFarewell);

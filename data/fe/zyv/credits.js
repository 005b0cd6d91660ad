// The credits: the seven areas of the game's credits texts, each under its
// heading word, then back to the main menu.
import { CONTROL, call, eventLoop, labelPage, markupNodes, showFarewell, word } from "./gelvaro.js";

const FIRST_HEADING = 4613;
const AREAS = 7;

await labelPage();
const areas = document.getElementById("areas");
for (let area = 0; area < AREAS; ++area) {
  const section = document.createElement("section");
  section.className = "area";
  const heading = document.createElement("h2");
  heading.textContent = await word(FIRST_HEADING + area);
  section.append(heading, ...markupNodes(await call(CONTROL, "GetCreditsText", [area])));
  areas.append(section);
}
document.getElementById("back").addEventListener("click", () => window.location.assign("main.html"));
document.body.dataset.ready = "1";
eventLoop(showFarewell);

// A load page: reports once that it is loaded; the game starts the match
// when every load page has. With two load pages ("?pages=2") the page opens
// the second as a frame of itself.
import { CONTROL, call, eventLoop, labelPage, showFarewell } from "./gelvaro.js";

await labelPage();
if (new URLSearchParams(window.location.search).get("pages") === "2") {
  const second = document.createElement("iframe");
  second.src = "load.html";
  second.className = "hidden";
  document.body.append(second);
}
if (window.parent === window) eventLoop(showFarewell);
await call(CONTROL, "LoadScreenLoaded");

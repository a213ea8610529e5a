import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { buildSettings } from "./foundation/settings";
import "./main.css";

function App() {
  return (
    <main className="boot">
      <h1>Tavro</h1>
      <p>Version {buildSettings.version}</p>
    </main>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  document.documentElement.dataset.tavroReady = "1";
}

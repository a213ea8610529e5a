import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { accountSession } from "./account";
import { apiClient } from "./foundation/service";
import "./kit/styles/theme.css";
import "./main.css";

const root = document.getElementById("root");
if (!root) throw new Error("index.html must contain an element with id 'root'");

// Every call to the service carries the account's token and shares its one renewal.
apiClient.setTokenSource(accountSession);

createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
document.documentElement.dataset.tavroReady = "1";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./frame/App";
import "./styles/index.css";

/** The platform layer's name; inside the desktop shell it is "web". */
const PLATFORM_NAME = "web";

export function markPlatform(): void {
  document.documentElement.classList.add("platform-" + PLATFORM_NAME);
}

export function mountApp(): void {
  const rootElement = document.getElementById("root");
  if (!rootElement) return;
  createRoot(rootElement).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

markPlatform();
mountApp();

import { isDesktopHost } from "../hostBridge";

/** Placeholder root until the screens land: shows the product name. */
export function App() {
  return (
    <main className="app-placeholder" data-desktop={isDesktopHost() ? "yes" : "no"}>
      <h1>Quartela</h1>
    </main>
  );
}

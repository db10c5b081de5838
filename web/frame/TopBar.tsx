import { RefreshCw, Smartphone } from "lucide-react";
import { PRODUCT_NAME } from "./brand";

export function TopBar({ onHome, onPair }: { onHome(): void; onPair(): void }) {
  return (
    <header className="topbar">
      <button className="brand" onClick={onHome}>
        <span className="brand-mark logo-mark" aria-hidden="true">
          {PRODUCT_NAME.charAt(0).toLowerCase()}
        </span>
        <span>
          {PRODUCT_NAME + " "}
          <small>PAR OMBRIX · VOTRE LOGEMENT</small>
        </span>
      </button>
      <div className="top-actions">
        <span className="local-pill">
          <i />
          Stockage local
        </span>
        <button className="button secondary sync-header-button" title="Associer un téléphone" onClick={onPair}>
          <span className="sync-friendly-icon">
            <Smartphone size={17} />
            <RefreshCw size={9} />
          </span>
          <span>Associer</span>
        </button>
      </div>
    </header>
  );
}

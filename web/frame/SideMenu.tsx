import { ArrowRight, Building2, CircleHelp, FileText, House, Settings } from "lucide-react";
import type { ReactNode } from "react";
import type { Screen } from "../app/handles";

interface SideMenuProps {
  screen: Screen;
  propertyCount: number;
  inspectionCount: number;
  onNavigate(screen: Screen): void;
  onHelp(): void;
}

function NavButton({ target, screen, onNavigate, children }: { target: Screen; screen: Screen; onNavigate(screen: Screen): void; children: ReactNode }) {
  return (
    <button className={screen === target ? "nav active" : "nav"} onClick={() => onNavigate(target)}>
      {children}
    </button>
  );
}

export function SideMenu({ screen, propertyCount, inspectionCount, onNavigate, onHelp }: SideMenuProps) {
  return (
    <aside className="sidebar">
      <div className="side-label">MENU</div>
      <NavButton target="home" screen={screen} onNavigate={onNavigate}>
        <House />
        Accueil
      </NavButton>
      <NavButton target="properties" screen={screen} onNavigate={onNavigate}>
        <Building2 />
        {"Mes biens "}
        <span>{propertyCount}</span>
      </NavButton>
      <NavButton target="inspections" screen={screen} onNavigate={onNavigate}>
        <FileText />
        {"Mes états des lieux "}
        <span>{inspectionCount}</span>
      </NavButton>
      <div className="side-bottom">
        <NavButton target="settings" screen={screen} onNavigate={onNavigate}>
          <Settings />
          Paramètres
        </NavButton>
        <div className="help-card">
          <div className="help-icon">
            <CircleHelp size={18} />
          </div>
          <strong>Besoin d'aide ?</strong>
          <p>Vos dossiers restent sur vos appareils.</p>
          <button onClick={onHelp}>
            {"En savoir plus "}
            <ArrowRight size={14} />
          </button>
        </div>
      </div>
    </aside>
  );
}

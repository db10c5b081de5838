import { Building2, Save, ShieldCheck, Smartphone } from "lucide-react";
import type { ReactNode } from "react";
import { PRODUCT_NAME } from "../brand";

function SettingsRow({ icon, title, text, children }: { icon: ReactNode; title: string; text: string; children: ReactNode }) {
  return (
    <div className="settings-row">
      <span className="feature-icon">{icon}</span>
      <div>
        <strong>{title}</strong>
        <p>{text}</p>
      </div>
      {children}
    </div>
  );
}

interface SettingsScreenProps {
  furnishedInventoryEnabled: boolean;
  onPair(): void;
  onToggleFurnished(): void;
  onExportBackup(): void;
}

export function SettingsScreen({ furnishedInventoryEnabled, onPair, onToggleFurnished, onExportBackup }: SettingsScreenProps) {
  return (
    <>
      <div className="page-heading">
        <div>
          <div className="eyebrow">VOTRE APPLICATION</div>
          <h1>Paramètres</h1>
          <p>Stockage, synchronisation et sauvegarde.</p>
        </div>
      </div>
      <div className="settings-card">
        <SettingsRow icon={<ShieldCheck />} title="Stockage local" text="Les données restent sur cet appareil. L'application n'envoie rien vers un serveur.">
          <span className="local-pill">
            <i />
            Actif
          </span>
        </SettingsRow>
        <SettingsRow icon={<Smartphone />} title="Transfert vers le téléphone" text="Jumelage par QR code lorsque le PC et le téléphone sont sur le même réseau.">
          <button className="button secondary" onClick={onPair}>
            Associer
          </button>
        </SettingsRow>
        <SettingsRow icon={<Building2 />} title="Option Inventaire meublé" text="Quantités par pièce, suivi à l’entrée et comparaison à la sortie.">
          {furnishedInventoryEnabled ? (
            <button className="button secondary" onClick={onToggleFurnished}>
              Désactiver
            </button>
          ) : (
            <button className="button primary" onClick={onToggleFurnished}>
              Activer le module
            </button>
          )}
        </SettingsRow>
        <SettingsRow icon={<Save />} title="Sauvegarde indépendante" text="Exportez une copie de vos données pour la conserver sur un autre support.">
          <button className="button secondary" onClick={onExportBackup}>
            Exporter les données
          </button>
        </SettingsRow>
        <div className="editor-credit">
          <strong>{PRODUCT_NAME}</strong> par Ombrix · vos états des lieux, conservés chez vous
        </div>
      </div>
    </>
  );
}

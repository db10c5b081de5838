import { Building2, Smartphone } from "lucide-react";

/** Three dots running from the building to the phone; the style sheet animates them. */
export function TransferAnimation({ compact = false }: { compact?: boolean }) {
  return (
    <div className={compact ? "transfer-animation compact" : "transfer-animation"} aria-hidden="true">
      <span className="transfer-endpoint">
        <Building2 />
      </span>
      <span className="transfer-route">
        <i />
        <i />
        <i />
      </span>
      <span className="transfer-endpoint">
        <Smartphone />
      </span>
    </div>
  );
}

import { Building2 } from "lucide-react";
import type { Property } from "../document/records";
import { listOf } from "../document/records";

/** "3 pièces · 48 m² · Modifier": the plural stays for a single room. */
export function propertyCardDetails(property: Pick<Property, "rooms" | "surface">): string {
  const surface = property.surface == null ? "" : String(property.surface);
  return listOf(property.rooms).length + " pièces" + (surface !== "" ? " · " + surface + " m²" : "") + " · Modifier";
}

export function PropertyCard({ property, onOpen }: { property: Property; onOpen(): void }) {
  return (
    <article className="property-card">
      <button className="property-open" aria-label={"Modifier " + property.name} title="Ouvrir pour modifier le bien" onClick={onOpen}>
        <div className="property-visual">
          <span>{String(property.type ?? "").toUpperCase()}</span>
          <Building2 size={34} />
        </div>
        <div className="property-info">
          <strong>{property.name}</strong>
          <span>{property.address}</span>
          <small>{propertyCardDetails(property)}</small>
        </div>
      </button>
      <div className="card-actions">
        <span className="mobile-visit-note">Prêt pour la visite sur mobile</span>
      </div>
    </article>
  );
}

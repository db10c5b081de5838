import { Building2, Plus } from "lucide-react";
import type { Property } from "../../document/records";
import { PropertyCard } from "../PropertyCard";

/** "1 logement enregistré localement", "2 logements enregistrés localement"; 0 takes the singular. */
export function propertyCountText(count: number): string {
  const plural = count > 1 ? "s" : "";
  return count + " logement" + plural + " enregistré" + plural + " localement";
}

interface PropertiesScreenProps {
  properties: Property[];
  onNewProperty(): void;
  onOpenProperty(property: Property): void;
}

export function PropertiesScreen({ properties, onNewProperty, onOpenProperty }: PropertiesScreenProps) {
  return (
    <>
      <div className="page-heading">
        <div>
          <div className="eyebrow">VOTRE PATRIMOINE</div>
          <h1>Mes biens</h1>
          <p>{propertyCountText(properties.length)}</p>
        </div>
        <button className="button primary" onClick={onNewProperty}>
          <Plus size={17} /> Nouveau bien
        </button>
      </div>
      <div className="desktop-sync-hint">
        Préparez ici les logements et leurs pièces. À l’association, ils seront copiés sur le téléphone pour la visite.
      </div>
      {properties.length > 0 ? (
        <div className="property-grid">
          {properties.map((property, index) => (
            <PropertyCard key={property.id + ":" + index} property={property} onOpen={() => onOpenProperty(property)} />
          ))}
        </div>
      ) : (
        <div className="empty-card">
          <Building2 />
          <div>
            <strong>Aucun bien enregistré</strong>
            <p>Créez votre premier logement pour commencer.</p>
          </div>
        </div>
      )}
    </>
  );
}

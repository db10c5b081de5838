import { ArrowRight, Building2, Check, Plus, ShieldCheck } from "lucide-react";
import type { Property, StateDocument } from "../../document/records";
import { PropertyCard } from "../PropertyCard";

interface HomeScreenProps {
  document: StateDocument;
  onNewProperty(): void;
  onOpenProperty(property: Property): void;
  onShowProperties(): void;
  onPair(): void;
}

const HOME_CARD_COUNT = 3;

function HeroArt() {
  return (
    <div className="hero-art">
      <div className="art-orbit orbit-one" />
      <div className="art-orbit orbit-two" />
      <div className="art-card">
        <div className="art-top">
          <span>APPARTEMENT</span>
          <span className="art-dot" />
        </div>
        <div className="art-line wide" />
        <div className="art-line mid" />
        <div className="art-rooms">
          <i />
          <i />
          <i />
          <i />
        </div>
        <div className="art-check">
          <Check size={17} />
        </div>
      </div>
      <div className="art-plant">✳</div>
    </div>
  );
}

export function HomeScreen({ document, onNewProperty, onOpenProperty, onShowProperties, onPair }: HomeScreenProps) {
  const properties = document.properties;
  return (
    <>
      <div className="welcome">
        <div>
          <div className="eyebrow">VOTRE ESPACE PROPRIÉTAIRE</div>
          <h1>Bonjour 👋</h1>
          <p>Préparez votre prochain état des lieux en quelques minutes.</p>
        </div>
        <button className="button primary" onClick={onNewProperty}>
          <Plus size={17} /> Nouveau bien
        </button>
      </div>
      {properties.length === 0 && (
        <section className="hero">
          <div className="hero-copy">
            <span className="hero-tag">SIMPLE · RAPIDE · CONSERVÉ CHEZ VOUS</span>
            <h2>
              Préparez le bien.
              <br />
              Visitez sur mobile.
            </h2>
            <p>Créez le logement et ses pièces sur le PC, puis associez votre téléphone pour les y transférer avant la visite.</p>
            <button className="button hero-button" onClick={onNewProperty}>
              Préparer un bien <ArrowRight size={16} />
            </button>
          </div>
          <HeroArt />
        </section>
      )}
      <div className="section-head">
        <div>
          <h2>Vos biens</h2>
          <p>Retrouvez vos logements et démarrez une visite.</p>
        </div>
        <button className="text-button" onClick={onShowProperties}>
          {"Voir tous les biens "}
          <ArrowRight size={15} />
        </button>
      </div>
      {properties.length > 0 ? (
        <div className="property-grid">
          {properties.slice(0, HOME_CARD_COUNT).map((property, index) => (
            <PropertyCard key={property.id + ":" + index} property={property} onOpen={() => onOpenProperty(property)} />
          ))}
        </div>
      ) : (
        <div className="empty-card">
          <div className="empty-icon">
            <Building2 />
          </div>
          <div>
            <strong>Votre premier bien vous attend</strong>
            <p>Ajoutez un logement : ses pièces seront préparées automatiquement.</p>
          </div>
          <button className="button secondary" onClick={onNewProperty}>
            {"Ajouter un bien "}
            <Plus size={15} />
          </button>
        </div>
      )}
      <div className="feature-strip">
        <div>
          <span className="feature-icon">
            <ShieldCheck />
          </span>
          <div>
            <strong>Vos données restent chez vous</strong>
            <p>Conservées localement et transférées au PC quand vous le souhaitez.</p>
          </div>
        </div>
        <button className="text-button" onClick={onPair}>
          Associer un téléphone <ArrowRight size={15} />
        </button>
      </div>
      <div className="feature-strip inventory-module-card">
        <div>
          <span className="feature-icon">
            <Building2 />
          </span>
          <div>
            <strong>Inventaire meublé · option</strong>
            <p>
              {document.furnishedInventoryEnabled === true
                ? "Module actif. Indiquez si chaque bien est meublé, puis définissez son inventaire pièce par pièce."
                : "Activez le module dans Paramètres pour configurer les inventaires."}
            </p>
          </div>
        </div>
      </div>
    </>
  );
}

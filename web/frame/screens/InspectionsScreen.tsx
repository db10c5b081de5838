import { ChevronRight, FileText, ShieldCheck } from "lucide-react";
import { formatCalendarDate } from "../../document/dates";
import type { Inspection, Property } from "../../document/records";
import { inspectionDwelling } from "../../document/readers";

/** The dwelling's name: the live dwelling's, else the snapshot's, else "Bien supprimé". */
function inspectionPropertyName(inspection: Inspection, propertiesById: ReadonlyMap<string, Property>): string {
  return inspectionDwelling(propertiesById, inspection)?.name ?? "Bien supprimé";
}

function inspectionRowTitle(inspection: Inspection, propertiesById: ReadonlyMap<string, Property>): string {
  return inspectionPropertyName(inspection, propertiesById) + " — " + String(inspection.kind).toLowerCase();
}

function inspectionRowDetails(inspection: Pick<Inspection, "tenant" | "date">): string {
  const tenant = inspection.tenant ? inspection.tenant : "Locataire à renseigner";
  return tenant + " · " + formatCalendarDate(inspection.date);
}

function StatusBadge({ status }: { status: string }) {
  if (status === "Terminé") {
    return (
      <span className="status done inspection-finalized" title="État finalisé : le balayage de suppression est réservé aux brouillons.">
        <ShieldCheck size={13} /> Finalisé · protégé
      </span>
    );
  }
  return (
    <span className="status" title="État en brouillon">
      {status}
    </span>
  );
}

interface InspectionsScreenProps {
  inspections: Inspection[];
  propertiesById: ReadonlyMap<string, Property>;
  onOpenInspection(inspection: Inspection): void;
}

export function InspectionsScreen({ inspections, propertiesById, onOpenInspection }: InspectionsScreenProps) {
  return (
    <>
      <div className="page-heading">
        <div>
          <div className="eyebrow">VOS DOCUMENTS</div>
          <h1>Mes états des lieux</h1>
          <p>Rapports reçus du téléphone, conservés sur ce PC.</p>
        </div>
      </div>
      {inspections.length > 0 ? (
        <div className="inspection-list">
          {inspections.map((inspection, index) => (
            <div className="inspection-row" key={inspection.id + ":" + index}>
              <button className="inspection-open" onClick={() => onOpenInspection(inspection)}>
                <span className="doc-icon">
                  <FileText />
                </span>
                <span className="inspection-main">
                  <strong>{inspectionRowTitle(inspection, propertiesById)}</strong>
                  <small>{inspectionRowDetails(inspection)}</small>
                </span>
                <StatusBadge status={inspection.status} />
                <ChevronRight />
              </button>
            </div>
          ))}
        </div>
      ) : (
        <div className="empty-card">
          <FileText />
          <div>
            <strong>Les états des lieux apparaîtront ici</strong>
            <p>Transférez-les depuis le téléphone après la visite.</p>
          </div>
        </div>
      )}
    </>
  );
}

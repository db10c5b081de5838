// The read-only report of one received inspection, laid out as the paper report, with its
// toolbar: the PDF (once finished and signed) and the deletion.

import { Printer, ShieldCheck, Trash2 } from "lucide-react";
import {
  formatCalendarDate,
  isObject,
  listOf,
  ownerFullName,
  pairedObservation,
  photoCaption,
  planPages,
} from "../document";
import type { Inspection, InventoryObservation, KeyEntry, Observation, Photo, Property, Room, StateDocument } from "../document";
import type { ReportHandles } from "./reportHandles";
import { ConditionIcon } from "./ConditionIcon";
import { deleteReceivedInspection } from "./deleteReceivedInspection";
import { exportInspectionPdf } from "./exportInspectionPdf";
import { dotNumber, inspectionViewData, meterPhotoList, quantityComparison } from "./inspectionViewData";
import type { PlanPhotoEntry } from "./inspectionViewData";
import { ReportFloorPlan } from "./ReportFloorPlan";
import { SignaturePad } from "./SignaturePad";

export interface ReportScreenProps {
  inspection: Inspection;
  document: StateDocument;
  propertiesById: ReadonlyMap<string, Property>;
  app: ReportHandles;
}

const orDash = (value: string): string => (value ? value : "—");

function pdfButtonLabel(inspection: Inspection, pdfReady: boolean): string {
  if (!pdfReady) return "PDF après signatures";
  return inspection.pdfDataUri ? "Télécharger le PDF enregistré" : "Générer le PDF";
}

function Toolbar({ inspection, pdfReady, app }: { inspection: Inspection; pdfReady: boolean; app: ReportHandles }) {
  return (
    <div className="no-print report-toolbar">
      <span className="locked-label">
        <ShieldCheck size={15} />
        {inspection.status === "Terminé" ? "Document clôturé et verrouillé" : "Consultation sur PC"}
      </span>
      <div>
        <button
          type="button"
          className="button secondary"
          disabled={!pdfReady}
          title={pdfReady ? "" : "Signez et clôturez le document avant de générer le PDF."}
          onClick={() => void exportInspectionPdf(app)}
        >
          <Printer size={16} />
          {pdfButtonLabel(inspection, pdfReady)}
        </button>
        <button type="button" className="button danger" onClick={() => void deleteReceivedInspection(app, inspection)}>
          <Trash2 size={16} /> Supprimer
        </button>
      </div>
    </div>
  );
}

function Facts({ inspection, property }: { inspection: Inspection; property: Property }) {
  const facts: [string, string][] = [
    ["BAILLEUR", ownerFullName(inspection) || "À compléter"],
    ["LOCATAIRE", inspection.tenant || "À compléter"],
    ["DATE", inspection.status === "Terminé" ? formatCalendarDate(inspection.date) : "À la signature des deux parties"],
    ["SURFACE", property.surface ? `${property.surface} m²` : "—"],
  ];
  return (
    <div className="report-facts">
      {facts.map(([label, value]) => (
        <div key={label}>
          <small>{label}</small>
          <strong>{value}</strong>
        </div>
      ))}
    </div>
  );
}

/** A photo with its caption and, once placed on the plan, its dot number. */
function PhotoFigure({ photo, alt, planPhotos }: { photo: Photo; alt: string; planPhotos: PlanPhotoEntry[] }) {
  const dot = isObject(photo.planPosition) ? dotNumber(planPhotos, photo) : undefined;
  return (
    <figure className="report-photo">
      <img src={photo.dataUrl} alt={alt} />
      <figcaption>
        {photoCaption(photo)}
        {dot !== undefined && <strong>Pastille {dot} sur le plan</strong>}
      </figcaption>
    </figure>
  );
}

/** A key or inventory line; `compare` shows the entry quantity and the difference. */
function QuantityLine({ line, compare, comment }: { line: KeyEntry | InventoryObservation; compare: boolean; comment?: string }) {
  const entryQuantity = compare ? line.entryQuantity : undefined;
  return (
    <div className="report-inventory-line">
      <span>
        {line.name}
        {entryQuantity != null && <small>Entrée : {entryQuantity}</small>}
      </span>
      <strong>
        {line.quantity}
        {entryQuantity != null && entryQuantity !== line.quantity && <em>{quantityComparison(line.quantity, entryQuantity)}</em>}
      </strong>
      {comment ? <p>{comment}</p> : null}
    </div>
  );
}

export function ReportScreen({ inspection, document, propertiesById, app }: ReportScreenProps) {
  const view = inspectionViewData(inspection, document, propertiesById);
  const property = view.reportProperty;
  if (!property) return null;
  const isExit = inspection.kind === "Sortie";
  const entry = view.comparedEntry;
  const rooms = listOf<Room>(inspection.rooms);
  const observations = listOf<Observation>(inspection.observations);
  const keys = listOf<KeyEntry>(inspection.keys);
  const inventory = listOf<InventoryObservation>(inspection.inventoryObservations);
  const roomName = (roomId: string) => rooms.find((room) => room.id === roomId)?.name ?? "";
  const signatures = isObject(inspection.signatures) ? inspection.signatures : {};
  const meters = [
    { key: "water", title: "Compteur d’eau" },
    { key: "electricity", title: "Compteur d’électricité" },
  ] as const;

  return (
    <div className="report-wrap">
      <Toolbar inspection={inspection} pdfReady={view.pdfReady} app={app} />
      <div className="report-paper">
        <div className="report-brand">
          Quartela <span>ÉTAT DES LIEUX · OMBRIX</span>
        </div>
        <h1>État des lieux {inspection.kind === "Entrée" ? "d’entrée" : "de sortie"}</h1>
        <p className="report-subtitle">
          {property.name} · {property.address}
        </p>
        <Facts inspection={inspection} property={property} />
        <ReportFloorPlan pages={planPages(property)} photos={view.planPhotos} />

        {isExit && (
          <div className="diff-summary">
            <strong>Résumé de la comparaison</strong>
            <div>
              {`${view.unchangedCount} éléments inchangés · ${view.changedObservations.length} modifiés · ` +
                `${view.inventoryDifferences.length} écarts inventaire · ${view.keyDifferences.length} écarts de clés · ` +
                `${view.photoCount} photos ajoutées`}
            </div>
            {view.changedObservations.map((observation) => (
              <p key={observation.id}>
                {`• ${roomName(observation.roomId)} — ${observation.item} : ${entry ? pairedObservation(entry, observation)?.condition : ""} → ${observation.condition}`}
                {observation.comment ? ` · ${observation.comment}` : ""}
              </p>
            ))}
          </div>
        )}

        {rooms.map((room) => (
          <section className="report-room" key={room.id}>
            <h3>{room.name}</h3>
            {observations
              .filter((observation) => observation.roomId === room.id)
              .map((observation) => {
                const match = isExit && entry ? pairedObservation(entry, observation) : undefined;
                return (
                  <div className="report-observation" key={observation.id}>
                    <span>
                      {observation.item}
                      {match && <small className="entry-print">Entrée : {match.condition}</small>}
                    </span>
                    <strong className="report-condition">
                      <ConditionIcon condition={observation.condition} /> {observation.condition}
                    </strong>
                    {observation.comment ? <p>{observation.comment}</p> : null}
                    {listOf<Photo>(observation.photos).map((photo) => (
                      <PhotoFigure key={photo.id} photo={photo} alt="Photo constat" planPhotos={view.planPhotos} />
                    ))}
                  </div>
                );
              })}
          </section>
        ))}

        {keys.length > 0 && (
          <section className="report-inventory report-keys">
            <h3>Clés et badges remis</h3>
            {keys.map((key) => (
              <QuantityLine key={key.id} line={key} compare />
            ))}
          </section>
        )}

        {inventory.length > 0 && (
          <section className="report-inventory">
            <h3>Inventaire du logement</h3>
            {rooms.map((room) => {
              const lines = inventory.filter((line) => line.roomId === room.id);
              if (lines.length === 0) return null;
              return (
                <div className="report-inventory-room" key={room.id}>
                  <strong>{room.name}</strong>
                  {lines.map((line) => (
                    <QuantityLine key={line.id} line={line} compare={isExit} comment={line.comment} />
                  ))}
                </div>
              );
            })}
          </section>
        )}

        <div className="report-meters">
          <strong>Relevés des compteurs</strong>
          <span>{`Eau : ${orDash(inspection.waterMeter)} · Électricité : ${orDash(inspection.electricityMeter)}`}</span>
        </div>

        {meters.map(({ key, title }) => {
          const photos = meterPhotoList(inspection, key);
          if (photos.length === 0) return null;
          return (
            <div className="report-meter-photos" key={key}>
              <strong>{title}</strong>
              {photos.map((photo) => (
                <PhotoFigure key={photo.id} photo={photo} alt={`Photo compteur ${key}`} planPhotos={view.planPhotos} />
              ))}
            </div>
          );
        })}

        <div className="signatures">
          <SignaturePad label="Bailleur" value={signatures.owner} locked />
          <SignaturePad label="Locataire" value={signatures.tenant} locked />
        </div>
        <p className="report-note">
          Document établi contradictoirement. Les signatures enregistrent le tracé dessiné dans l’application.
        </p>
      </div>
    </div>
  );
}

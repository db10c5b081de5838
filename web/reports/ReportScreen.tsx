// The read-only report of one received inspection, laid out as the paper report, with its
// toolbar: the PDF (once finished and signed) and the deletion.

import { Printer, ShieldCheck, Trash2 } from "lucide-react";
import type { Inspection, Property, StateDocument } from "../document";
import type { ReportHandles } from "./reportHandles";
import { ConditionIcon } from "./ConditionIcon";
import { deleteReceivedInspection } from "./deleteReceivedInspection";
import { exportInspectionPdf } from "./exportInspectionPdf";
import { inspectionViewData, reportModel } from "./reportModel";
import type { ReportModel, ReportObservation, ReportPhoto, ReportQuantityLine } from "./reportModel";
import { ReportFloorPlan } from "./ReportFloorPlan";
import { SignaturePad } from "./SignaturePad";

export interface ReportScreenProps {
  inspection: Inspection;
  document: StateDocument;
  propertiesById: ReadonlyMap<string, Property>;
  app: ReportHandles;
}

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

function Facts({ model }: { model: ReportModel }) {
  const facts: [string, string][] = [
    ["BAILLEUR", model.owner],
    ["LOCATAIRE", model.tenant],
    ["DATE", model.dateOrAwaitingSignatures],
    ["SURFACE", model.surface],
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
function PhotoFigure({ photo, alt }: { photo: ReportPhoto; alt: string }) {
  return (
    <figure className="report-photo">
      <img src={photo.photo.dataUrl} alt={alt} />
      <figcaption>
        {photo.caption}
        {photo.dot !== undefined && <strong>Pastille {photo.dot} sur le plan</strong>}
      </figcaption>
    </figure>
  );
}

/** A key or inventory line, with the entry quantity and the difference when it is compared. */
function QuantityLine({ line: { line, comparison, comment } }: { line: ReportQuantityLine }) {
  return (
    <div className="report-inventory-line">
      <span>
        {line.name}
        {comparison && <small>Entrée : {comparison.entryQuantity}</small>}
      </span>
      <strong>
        {line.quantity}
        {comparison?.differs && <em>{comparison.text}</em>}
      </strong>
      {comment ? <p>{comment}</p> : null}
    </div>
  );
}

function ComparisonSummary({ summary }: { summary: ReportModel["confirmedGradesSummary"] }) {
  if (!summary) return null;
  return (
    <div className="diff-summary">
      <strong>Résumé de la comparaison</strong>
      <div>{summary.counts}</div>
      {summary.changed.map(({ observation, text }) => (
        <p key={observation.id}>{`• ${text}`}</p>
      ))}
    </div>
  );
}

function ObservationBlock({ entry }: { entry: ReportObservation }) {
  return (
    <div className="report-observation">
      <span>
        {entry.item}
        {entry.entryObservation && <small className="entry-print">Entrée : {entry.entryObservation.condition}</small>}
      </span>
      <strong className="report-condition">
        <ConditionIcon condition={entry.condition} /> {entry.condition}
      </strong>
      {entry.comment ? <p>{entry.comment}</p> : null}
      {entry.photos.map((photo) => (
        <PhotoFigure key={photo.photo.id} photo={photo} alt="Photo constat" />
      ))}
    </div>
  );
}

export function ReportScreen({ inspection, document, propertiesById, app }: ReportScreenProps) {
  const view = inspectionViewData(inspection, document, propertiesById);
  if (!view.reportProperty) return null;
  const model = reportModel(inspection, view.reportProperty, view.comparedEntry);

  return (
    <div className="report-wrap">
      <Toolbar inspection={inspection} pdfReady={view.pdfReady} app={app} />
      <div className="report-paper">
        <div className="report-brand">
          Quartela <span>ÉTAT DES LIEUX · OMBRIX</span>
        </div>
        <h1>{model.title}</h1>
        <p className="report-subtitle">
          {model.dwellingName} · {model.dwellingAddress}
        </p>
        <Facts model={model} />
        <ReportFloorPlan pages={model.planPages} photos={view.planPhotos} />
        <ComparisonSummary summary={model.confirmedGradesSummary} />

        {model.rooms.map(({ room, name, observations }) => (
          <section className="report-room" key={room.id}>
            <h3>{name}</h3>
            {observations.map((entry) => (
              <ObservationBlock key={entry.observation.id} entry={entry} />
            ))}
          </section>
        ))}

        {model.keys.length > 0 && (
          <section className="report-inventory report-keys">
            <h3>Clés et badges remis</h3>
            {model.keys.map((key) => (
              <QuantityLine key={key.line.id} line={key} />
            ))}
          </section>
        )}

        {model.hasInventory && (
          <section className="report-inventory">
            <h3>Inventaire du logement</h3>
            {model.rooms.map(({ room, name, inventory }) => {
              if (inventory.length === 0) return null;
              return (
                <div className="report-inventory-room" key={room.id}>
                  <strong>{name}</strong>
                  {inventory.map((line) => (
                    <QuantityLine key={line.line.id} line={line} />
                  ))}
                </div>
              );
            })}
          </section>
        )}

        <div className="report-meters">
          <strong>Relevés des compteurs</strong>
          <span>{`Eau : ${model.meterReadings.water} · Électricité : ${model.meterReadings.electricity}`}</span>
        </div>

        {model.meterPhotos.map(({ key, title, photos }) => (
          <div className="report-meter-photos" key={key}>
            <strong>{title}</strong>
            {photos.map((photo) => (
              <PhotoFigure key={photo.photo.id} photo={photo} alt={`Photo compteur ${key}`} />
            ))}
          </div>
        ))}

        <div className="signatures">
          <SignaturePad label="Bailleur" value={model.signatures.owner} locked />
          <SignaturePad label="Locataire" value={model.signatures.tenant} locked />
        </div>
        <p className="report-note">
          Document établi contradictoirement. Les signatures enregistrent le tracé dessiné dans l’application.
        </p>
      </div>
    </div>
  );
}

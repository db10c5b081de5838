// The plan section of the property editor: page previews, the file chooser, the import error
// and the hidden plan fields of the form.

import { useMemo } from "react";
import type { ChangeEvent } from "react";
import type { PlanFields } from "./workingCopy";

export interface PlanSectionProps {
  plan: PlanFields;
  planError: string;
  onFile(file: File | undefined): void;
  onRemove(): void;
}

export function PlanSection({ plan, planError, onFile, onRemove }: PlanSectionProps) {
  const hasPages = plan.planPages.length > 0;
  // The pages may weigh megabytes: encode them when they change, not at every keystroke.
  const pagesJson = useMemo(() => JSON.stringify(plan.planPages), [plan.planPages]);

  const onChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Emptied at once, so that choosing the same file again starts a new import.
    event.target.value = "";
    onFile(file);
  };

  return (
    <section className="plan-editor">
      <strong>Plan du logement</strong>
      <p>Ajoutez un PDF de plans (plusieurs pages possibles) ou une image. Les pages seront proposées pendant la visite.</p>
      <div className="plan-page-previews">
        {plan.planPages.map((page, index) => (
          <img key={index} src={page} alt={"Aperçu du plan, page " + (index + 1)} />
        ))}
      </div>
      <label className="tool-button">
        {hasPages ? "Remplacer le plan" : "Ajouter un plan PDF ou une image"}
        <input type="file" accept="application/pdf,.pdf,image/*" onChange={onChosen} />
      </label>
      {planError !== "" && <small role="alert">{planError}</small>}
      {hasPages && (
        <button type="button" className="text-button" onClick={onRemove}>
          Supprimer le plan
        </button>
      )}
      <input type="hidden" name="planDataUrl" value={plan.planDataUrl} />
      <input type="hidden" name="planPdfDataUrl" value={plan.planPdfDataUrl} />
      <input type="hidden" name="planPages" value={pagesJson} />
    </section>
  );
}

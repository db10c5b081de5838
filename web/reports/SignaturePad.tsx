import type { Signature } from "../document";

export interface SignaturePadProps {
  label: string;
  value: Signature | undefined;
  locked: boolean;
  /** Never called on the desktop, where every pad is locked. */
  onSave?: (signature: Signature) => void;
}

/** One signature box. Locked (the only form on the desktop): the signature as drawn, or the unsigned mark. */
export function SignaturePad({ label, value }: SignaturePadProps) {
  return (
    <div className="signature">
      <div className="sig-title">
        <strong>{label}</strong>
      </div>
      {value?.dataUrl ? (
        <img className="sig-image" src={value.dataUrl} alt={`Signature ${label}`} />
      ) : (
        <div className="unsigned">Non signé avant la clôture du document</div>
      )}
    </div>
  );
}

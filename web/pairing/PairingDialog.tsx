import { useEffect, useRef, useState } from "react";
import type { MouseEvent } from "react";
import { Check, ShieldCheck, Smartphone, X } from "lucide-react";
import { QRCodeSVG } from "qrcode.react";
import { invokeHost } from "../hostBridge";
import type { StateDocument } from "../document/records";
import { startDesktopPairing } from "./desktopPairing";
import type { PairingViewState } from "./desktopPairing";
import { TransferAnimation } from "./TransferAnimation";

const QR_CODE_SIZE = 174;

export interface PairingDialogProps {
  data: StateDocument;
  /** Accepted for the App's sake; uploads reach the document through the App's revision poll. */
  onImported: (document: StateDocument) => Promise<void>;
  onClose: () => void;
}

const INITIAL_VIEW: PairingViewState = { transferring: false, transferReceived: false, noticeText: "" };

/** Writes the text to the clipboard when the web view has one; the outcome is not awaited. */
function copyToClipboard(text: string) {
  try {
    navigator.clipboard?.writeText(text).catch(() => {});
  } catch {
    // no clipboard in this web view
  }
}

export function PairingDialog({ data, onClose }: PairingDialogProps) {
  const [view, setView] = useState<PairingViewState>(INITIAL_VIEW);
  const [addressCopied, setAddressCopied] = useState(false);
  // The latest onClose, so that a new function from the App does not restart the run.
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(
    () =>
      startDesktopPairing(data, {
        invoke: invokeHost,
        update: (change) => setView((current) => ({ ...current, ...change })),
        onClose: () => onCloseRef.current(),
      }),
    [data],
  );

  const { pairingInfo, transferring, transferReceived, noticeText } = view;

  function closeOnBackdrop(event: MouseEvent<HTMLDivElement>) {
    if (event.target === event.currentTarget) onClose();
  }

  function copyAddress() {
    if (!pairingInfo) return;
    copyToClipboard(pairingInfo.host);
    setAddressCopied(true);
  }

  let qrBoxClass = "qr-box";
  if (transferring) qrBoxClass += " qr-box-transferring";
  if (transferReceived) qrBoxClass += " qr-box-complete";

  return (
    <div className="modal-backdrop" onMouseDown={closeOnBackdrop}>
      <div className="modal pair-modal">
        <button className="modal-close" onClick={onClose}>
          <X />
        </button>
        <div className="pair-symbol">
          <Smartphone />
        </div>
        <div className="eyebrow">TRANSFERT LOCAL</div>
        <h2>Synchroniser le téléphone</h2>
        <p>
          Sur le téléphone, scannez ce QR code. Il récupérera les biens préparés ici; les visites seront ensuite
          synchronisées vers ce PC.
        </p>
        {pairingInfo && (
          <>
            <div className={qrBoxClass}>
              <QRCodeSVG
                value={pairingInfo.qr}
                size={QR_CODE_SIZE}
                level="M"
                fgColor="#000000"
                bgColor="#FFFFFF"
                marginSize={0}
              />
              {transferring && (
                <div className="qr-transfer-state">
                  <TransferAnimation compact />
                  <strong>Connexion détectée · transfert en cours</strong>
                </div>
              )}
              {transferReceived && (
                <div className="qr-transfer-state qr-transfer-done">
                  <Check size={23} />
                  <strong>Transfert reçu</strong>
                </div>
              )}
              <span>
                {transferring ? "Gardez le PC allumé pendant le transfert." : "Code temporaire · change à chaque lancement PC"}
              </span>
            </div>
            <div className="pair-url">
              {pairingInfo.host}:{pairingInfo.port}
              <button onClick={copyAddress}>{addressCopied ? "Copié" : "Copier"}</button>
            </div>
            <div className="pair-code">
              Code de jumelage <strong>{pairingInfo.code}</strong>
            </div>
          </>
        )}
        {noticeText !== "" && !transferring && !transferReceived && (
          <div className="notice-box">
            <ShieldCheck size={17} />
            <span>{noticeText}</span>
          </div>
        )}
      </div>
    </div>
  );
}

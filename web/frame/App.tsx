import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { exportBackup } from "../document/backup";
import { EMPTY_STATE } from "../document/defaults";
import type { Inspection, Property, StateDocument } from "../document/records";
import { inspectionDwelling } from "../document/readers";
import { createDocumentStore, type HostInvoke } from "../document/store";
import { invokeHost, isDesktopHost } from "../hostBridge";
import { openInspection } from "../reports/openInspection";
import type { Screen } from "../app/handles";
import { createImportPoll, IMPORT_POLL_INTERVAL_MS } from "../app/importPoll";
import { createShowNotice, HELP_NOTICE } from "../app/notices";
import type { EditorHandles } from "../editor/editorHandles";
import type { ReportHandles } from "../reports/reportHandles";
import { DialogHost } from "./DialogHost";
import { preloadParts, ReportScreenPart } from "./onDemandParts";
import { toggleFurnishedModule } from "./furnishedModule";
import { HomeScreen } from "./screens/HomeScreen";
import { InspectionsScreen } from "./screens/InspectionsScreen";
import { PropertiesScreen } from "./screens/PropertiesScreen";
import { SettingsScreen } from "./screens/SettingsScreen";
import { SideMenu } from "./SideMenu";
import { TopBar } from "./TopBar";

/** Marked once the load has delivered the stored document (read by the end-to-end tests and benchmarks). */
export const DOCUMENT_LOADED_MARK = "quartela:document-loaded";
/** Marked once the loaded document is first drawn (read by the launch benchmark). */
export const DOCUMENT_DRAWN_MARK = "quartela:document-drawn";

const hostInvoke = (cmd: string, args?: Record<string, unknown>) => invokeHost(cmd, args);

/** The page's root: holds the application state and hands the actions their handles. `invoke` reaches the host. */
export function App({ invoke = hostInvoke }: { invoke?: HostInvoke } = {}) {
  const [store] = useState(() => createDocumentStore(invoke));
  const [currentDocument, setCurrentDocument] = useState<StateDocument>(() => structuredClone(EMPTY_STATE));
  const documentRef = useRef<StateDocument>(currentDocument);
  const [screen, setScreen] = useState<Screen>("home");
  const [currentInspection, setCurrentInspectionState] = useState<Inspection | undefined>();
  const currentInspectionRef = useRef<Inspection | undefined>(undefined);
  const [, setRoomIndex] = useState(0);
  const [propertyEditorOpen, setPropertyEditorOpen] = useState(false);
  const [editedProperty, setEditedPropertyState] = useState<Property | undefined>();
  const editedPropertyRef = useRef<Property | undefined>(undefined);
  const [pairingDialogOpen, setPairingDialogOpen] = useState(false);
  const [toastText, setToastText] = useState("");
  const loadedDocumentRef = useRef<StateDocument | undefined>(undefined);

  // Built once: the state setters are stable, and the refs give every action the latest values.
  const [{ app, openEditor, makeCurrent }] = useState(() => {
    const makeCurrent = (document: StateDocument) => {
      documentRef.current = document;
      setCurrentDocument(document);
    };
    const setEditedProperty = (property: Property | undefined) => {
      editedPropertyRef.current = property;
      setEditedPropertyState(property);
    };
    const openEditor = (property: Property | undefined) => {
      setEditedProperty(property);
      setPropertyEditorOpen(true);
    };
    const app: ReportHandles & EditorHandles = {
      documentRef,
      async persistState(document) {
        makeCurrent(document);
        await store.saveState(document);
      },
      store,
      invoke,
      showNotice: createShowNotice(setToastText),
      setScreen,
      getCurrentInspection: () => currentInspectionRef.current,
      setCurrentInspection(inspection) {
        currentInspectionRef.current = inspection;
        setCurrentInspectionState(inspection);
      },
      setRoomIndex,
      closePropertyEditor() {
        setPropertyEditorOpen(false);
        setEditedProperty(undefined);
      },
      getEditedProperty: () => editedPropertyRef.current,
      confirm: (message) => window.confirm(message),
    };
    return { app, openEditor, makeCurrent };
  });

  // The load starts once, right after the first drawing is committed: before the web view lays
  // out and paints it, so that the host opens and reads the store meanwhile. The revision poll
  // runs only after the load has delivered. A failed load shows nothing and leaves the store
  // refusing every save.
  useLayoutEffect(() => {
    let active = true;
    let timer: ReturnType<typeof setInterval> | undefined;
    store.loadState().then(
      (document) => {
        if (!active) return;
        loadedDocumentRef.current = document;
        makeCurrent(document);
        performance.mark(DOCUMENT_LOADED_MARK);
        const poll = createImportPoll({
          invoke,
          documentRef,
          mergeImportedPackets: (current) => store.mergeImportedPackets(current),
          makeCurrent,
          saveState: (folded) => store.saveState(folded),
        });
        timer = setInterval(() => void poll.tick(), IMPORT_POLL_INTERVAL_MS);
      },
      // Nothing to draw: the screens and dialogs can load now.
      () => preloadParts(),
    );
    return () => {
      active = false;
      if (timer !== undefined) clearInterval(timer);
    };
  }, [store, invoke, makeCurrent]);

  // Runs as the loaded document is committed: the frame drawn next is the first to show it.
  useLayoutEffect(() => {
    if (currentDocument !== loadedDocumentRef.current) return;
    loadedDocumentRef.current = undefined;
    requestAnimationFrame(() =>
      setTimeout(() => {
        performance.mark(DOCUMENT_DRAWN_MARK);
        preloadParts();
      }),
    );
  }, [currentDocument]);

  const propertiesById = useMemo(
    () => new Map(currentDocument.properties.map((property) => [property.id, property] as const)),
    [currentDocument.properties],
  );
  const openPairing = () => setPairingDialogOpen(true);
  const reportProperty = currentInspection ? inspectionDwelling(propertiesById, currentInspection) : undefined;

  return (
    <div className="app-shell" data-desktop={isDesktopHost() ? "yes" : "no"}>
      <TopBar onHome={() => setScreen("home")} onPair={openPairing} />
      <div className="layout">
        <SideMenu
          screen={screen}
          propertyCount={currentDocument.properties.length}
          inspectionCount={currentDocument.inspections.length}
          onNavigate={setScreen}
          onHelp={() => app.showNotice(HELP_NOTICE)}
        />
        <main className="main">
          {screen === "home" && (
            <HomeScreen
              document={currentDocument}
              onNewProperty={() => openEditor(undefined)}
              onOpenProperty={openEditor}
              onShowProperties={() => setScreen("properties")}
              onPair={openPairing}
            />
          )}
          {screen === "properties" && (
            <PropertiesScreen properties={currentDocument.properties} onNewProperty={() => openEditor(undefined)} onOpenProperty={openEditor} />
          )}
          {screen === "inspections" && (
            <InspectionsScreen
              inspections={currentDocument.inspections}
              propertiesById={propertiesById}
              onOpenInspection={(inspection) => openInspection(app, inspection)}
            />
          )}
          {screen === "settings" && (
            <SettingsScreen
              furnishedInventoryEnabled={currentDocument.furnishedInventoryEnabled === true}
              onPair={openPairing}
              onToggleFurnished={() => void toggleFurnishedModule(app).catch(() => {})}
              onExportBackup={() => exportBackup(currentDocument)}
            />
          )}
          {screen === "report" && currentInspection && reportProperty && (
            <ReportScreenPart.Part inspection={currentInspection} document={currentDocument} propertiesById={propertiesById} app={app} />
          )}
        </main>
      </div>
      <DialogHost
        app={app}
        document={currentDocument}
        propertyEditorOpen={propertyEditorOpen}
        editedProperty={editedProperty}
        pairingDialogOpen={pairingDialogOpen}
        closePairingDialog={() => setPairingDialogOpen(false)}
        toastText={toastText}
      />
    </div>
  );
}

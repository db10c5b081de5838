// A part of the page whose code is loaded the first time it is drawn, or earlier by `preload`, so
// that the home is drawn without parsing the code of the screens and dialogs it does not show.

import { lazy, Suspense, useState } from "react";
import type { ComponentType } from "react";

export interface OnDemandPart<P extends object> {
  /** Draws the part: at once when its code is loaded, otherwise nothing until it has arrived. */
  Part: ComponentType<P>;
  /** Starts loading the code (once); resolves when it is loaded. */
  preload(): Promise<unknown>;
}

export function onDemand<P extends object>(load: () => Promise<ComponentType<P>>): OnDemandPart<P> {
  let loaded: ComponentType<P> | undefined;
  let pending: Promise<ComponentType<P>> | undefined;
  const preload = () =>
    (pending ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A later drawing tries again.
        pending = undefined;
        throw error;
      },
    ));
  const Deferred = lazy(() => preload().then((component) => ({ default: component })));
  function Part(props: P) {
    // Chosen once per mount: changing from the deferred component to the loaded one would mount
    // the part again and lose its state.
    const [Loaded] = useState(() => loaded);
    if (Loaded) return <Loaded {...props} />;
    return (
      <Suspense fallback={null}>
        <Deferred {...props} />
      </Suspense>
    );
  }
  return { Part, preload };
}

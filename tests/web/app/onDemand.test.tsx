// @vitest-environment jsdom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { onDemand } from "../../../web/app/onDemand";

afterEach(cleanup);

/** A part with a counter of its own, so that a second mounting shows (its count starts again). */
function Counter({ label }: { label: string }) {
  const [count, setCount] = useState(0);
  return (
    <button onClick={() => setCount(count + 1)}>
      {label} {count}
    </button>
  );
}

/** A load that resolves (or fails) when the test says; counts its calls. */
function controlledLoad() {
  const control = { calls: 0, resolve: () => {}, reject: (_error: Error) => {} };
  const load = () => {
    control.calls++;
    return new Promise<typeof Counter>((resolve, reject) => {
      control.resolve = () => resolve(Counter);
      control.reject = reject;
    });
  };
  return { control, load };
}

describe("a part loaded on demand", () => {
  it("draws nothing until its code has arrived, then the part, kept mounted as it changes", async () => {
    const { control, load } = controlledLoad();
    const { Part } = onDemand(load);
    const { container, rerender } = render(<Part label="a" />);
    expect(container.textContent).toBe("");
    await act(async () => control.resolve());
    expect(container.textContent).toBe("a 0");
    fireEvent.click(container.querySelector("button")!);
    rerender(<Part label="b" />);
    expect(container.textContent).toBe("b 1");
    expect(control.calls).toBe(1);
  });

  it("once preloaded, is drawn in the first rendering, and the code is asked for once", async () => {
    const { control, load } = controlledLoad();
    const { Part, preload } = onDemand(load);
    const loaded = preload();
    expect(preload()).toBe(loaded);
    control.resolve();
    await loaded;
    const { container } = render(<Part label="c" />);
    expect(container.textContent).toBe("c 0");
    expect(control.calls).toBe(1);
  });

  it("asks for its code again after a failed load", async () => {
    const { control, load } = controlledLoad();
    const { Part, preload } = onDemand(load);
    const failed = preload();
    control.reject(new Error("missing chunk"));
    await expect(failed).rejects.toThrow("missing chunk");
    const retried = preload();
    expect(control.calls).toBe(2);
    control.resolve();
    await retried;
    expect(render(<Part label="d" />).container.textContent).toBe("d 0");
  });
});

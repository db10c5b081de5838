import { conditionTone } from "../document";

const MARKS: Readonly<Record<string, string>> = {
  new: "✓",
  "very-good": "✓",
  good: "·",
  medium: "!",
  degraded: "!",
  unchecked: "·",
};

/** The round mark of an observation's condition, coloured by its tone. */
export function ConditionIcon({ condition }: { condition: string }) {
  const tone = conditionTone(condition);
  return (
    <span className={`condition-state-icon tone-${tone}`} aria-label={`État : ${condition}`} title={condition}>
      {MARKS[tone]}
    </span>
  );
}

import { gradeLook } from "./reportModel";

/** The round mark of an observation's condition, coloured by its tone. */
export function ConditionIcon({ condition }: { condition: string }) {
  const { tone, mark } = gradeLook(condition);
  return (
    <span className={`condition-state-icon tone-${tone}`} aria-label={`État : ${condition}`} title={condition}>
      {mark}
    </span>
  );
}

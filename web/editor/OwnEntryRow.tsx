// The row that adds an own entry by hand: a text field (Enter adds without submitting the
// editor's form), what the caller puts beside it, and the "Ajouter" button, off while the text
// is blank. The caller trims the text, adds it and empties the field.

import type { ReactNode } from "react";
import { Plus } from "lucide-react";

export interface OwnEntryRowProps {
  className: string;
  placeholder: string;
  text: string;
  onText(text: string): void;
  onAdd(): void;
  children?: ReactNode;
}

export function OwnEntryRow({ className, placeholder, text, onText, onAdd, children }: OwnEntryRowProps) {
  return (
    <div className={className}>
      <input
        type="text"
        value={text}
        placeholder={placeholder}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Enter") return;
          event.preventDefault();
          onAdd();
        }}
      />
      {children}
      <button type="button" className="button secondary" disabled={text.trim() === ""} onClick={onAdd}>
        <Plus size={14} /> Ajouter
      </button>
    </div>
  );
}

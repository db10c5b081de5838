import { Check } from "lucide-react";

export function Toast({ text }: { text: string }) {
  return (
    <div className="toast">
      <Check size={16} />
      {text}
    </div>
  );
}

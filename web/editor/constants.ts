// Fixed values of the property editor.

/** The rooms a new dwelling starts with, in this order. */
export const NEW_PROPERTY_ROOMS: readonly string[] = Object.freeze(["Cuisine", "Salon", "Chambre", "Salle de bain", "WC"]);

/** Elements that rooms no longer check; they are dropped from a dwelling's rooms when it is opened. */
export const RETIRED_ROOM_ITEMS: readonly string[] = Object.freeze(["Hotte", "Plaques de cuisson", "Four", "Réfrigérateur"]);

/** The dwelling types offered, the first being the default. */
export const PROPERTY_TYPES: readonly string[] = Object.freeze(["Appartement", "Maison", "Studio", "Autre"]);
export const DEFAULT_PROPERTY_TYPE = PROPERTY_TYPES[0];

/** The name of a room added with " Ajouter une pièce". */
export const ADDED_ROOM_NAME = "Nouvelle pièce";

/** The one room of a dwelling saved without any. */
export const FALLBACK_ROOM_NAME = "Pièce principale";

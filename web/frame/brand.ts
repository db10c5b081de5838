export const PRODUCT_NAME = "Quartela";

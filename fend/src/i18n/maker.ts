// Who stands behind the program, as the legal texts name it. Neutral on purpose:
// no company, person, address or jurisdiction; the support address is a reserved
// name that resolves nowhere until a real one is chosen.
export const MAKER_NAME = "Tavlin authors";
export const MAKER_SEAT = "no registered seat";
export const MAKER_CONTACT = "see the project's documentation (README.md)";
export const SUPPORT_URL = "https://support.tavlin.invalid";
export const MAKER_WEBSITE = SUPPORT_URL;
export const PRODUCT_NAME = "Tavlin";
// The agreement spells the product this way in its facts list.
export const EULA_SOFTWARE_NAME = "TavLin";

// Which paragraphs each legal document shows, in order.

export const legalSections: readonly (readonly [string, number])[] = [
  ["commercialDistribution", 3],
  ["permissiveLicenses", 2],
  ["attributionLicenses", 2],
  ["sourceObligations", 2],
  ["optionalBinaries", 3],
  ["customerRights", 2],
];

export const eulaSections: readonly (readonly [string, number])[] = [
  ["licenseGrant", 2],
  ["ownership", 2],
  ["permittedUse", 3],
  ["restrictions", 6],
  ["userData", 5],
  ["updates", 3],
  ["thirdParty", 2],
  ["noAdvice", 2],
  ["warranties", 3],
  ["liability", 4],
  ["termination", 3],
  ["governingLaw", 2],
  ["changes", 2],
  ["contact", 2],
];

/** "p1" ... "pN". */
export function paragraphKeys(count: number): string[] {
  return Array.from({ length: count }, (_, i) => `p${i + 1}`);
}

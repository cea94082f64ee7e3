// The manual's contact-support button. A web address under a name reserved
// never to resolve (RFC 2606: .invalid, .test, .example, .localhost) cannot be
// reached, and the desktop's browser would only show an error page: the
// button then says where help is instead of opening it.
const NEVER_RESOLVES = [".invalid", ".test", ".example", ".localhost"];

export function canReach(address: string): boolean {
  let host: string;
  try {
    host = new URL(address).hostname.toLowerCase();
  } catch {
    return false;
  }
  return host !== "" && !NEVER_RESOLVES.some((suffix) => host === suffix.slice(1) || host.endsWith(suffix));
}

/**
 * Opens the support address when it can be reached; false when it cannot,
 * or opening it failed, so that the caller says where to get help.
 */
export async function openSupport(address: string, open: ((target: string) => Promise<unknown>) | null): Promise<boolean> {
  if (!open || !canReach(address)) return false;
  try {
    await open(address);
    return true;
  } catch (e) {
    console.error("docs: could not open the support address:", e);
    return false;
  }
}

import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Locale } from "../i18n/dict";
import { TranslationProvider } from "../i18n/TranslationProvider";
import { en } from "../i18n/dict/en";
import { ko } from "../i18n/dict/ko";
import { useOverlayStore } from "../layout/overlayStore";
import ManualPage from "./ManualPage";
import LegalPage from "./LegalPage";
import EulaPage from "./EulaPage";
import { manualSections } from "./manualSections";

const push = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ push }) }));

function show(node: React.ReactNode, locale: Locale = "en") {
  return render(<TranslationProvider initialLocale={locale}>{node}</TranslationProvider>);
}

afterEach(() => {
  cleanup();
  push.mockClear();
});

describe("documents", () => {
  it("every contents link of the manual leads to a section on the page", () => {
    const { container } = show(<ManualPage inOverlay />);
    for (const s of manualSections) {
      const link = screen.getByRole("link", { name: new RegExp(`^${s.number.replace(".", "\\.")}\\.? `) });
      expect(link.getAttribute("href")).toBe(`#${s.anchor}`);
      expect(container.querySelector(`#${s.anchor}`), s.anchor).not.toBeNull();
    }
  });

  it("the manual follows the language, the agreement stays English", () => {
    show(
      <>
        <ManualPage inOverlay />
        <EulaPage inOverlay />
      </>,
      "ko",
    );
    expect(screen.getByRole("heading", { level: 1, name: ko.manual.title })).toBeTruthy();
    expect(screen.getAllByText(en.eula.sections.warranties.title).length).toBe(1);
  });

  it("the contact-support button says where to get help when the support address cannot be opened", async () => {
    show(<ManualPage inOverlay />, "ko");
    expect(screen.queryByTestId("support-elsewhere")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: ko.manual.footer.contactSupport }));
    expect((await screen.findByRole("status")).textContent).toBe(ko.manual.footer.helpElsewhere);
  });

  it.each([
    ["legal", true, LegalPage, "Close legal notices"],
    ["legal", false, LegalPage, "Close legal notices"],
    ["eula", false, EulaPage, "Close EULA"],
    ["manual", true, ManualPage, "Close manual"],
  ] as const)("%s close button (in overlay: %s) closes the overlay, else goes to /", (page, inOverlay, Page, label) => {
    useOverlayStore.getState().openPage(page);
    show(<Page inOverlay={inOverlay} />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    if (inOverlay) {
      expect(useOverlayStore.getState().activePage).toBeNull();
      expect(push).not.toHaveBeenCalled();
    } else {
      expect(push).toHaveBeenCalledWith("/");
      expect(useOverlayStore.getState().activePage).toBe(page);
    }
  });
});

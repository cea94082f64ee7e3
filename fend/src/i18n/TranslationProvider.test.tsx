import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { useTranslation } from "./TranslationProvider";

afterEach(cleanup);

describe("useTranslation", () => {
  it("fails outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const Probe = () => <span>{useTranslation().locale}</span>;
    expect(() => render(<Probe />)).toThrow("useTranslation must be used within TranslationProvider");
    vi.restoreAllMocks();
  });
});

"use client";
// Keeps a panel's failure to draw (a hand-edited set or project the panel
// cannot show) inside that panel: the rest of the page and its state live on.
import { Component, type ReactNode } from "react";

interface Props {
  /** What the panel shows in place of itself once it failed. */
  message: string;
  children: ReactNode;
}

export default class PanelBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    console.error("a panel failed to draw:", error);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" style={{ padding: 16, color: "var(--text-muted)" }} data-testid="panel-failed">
        {this.props.message}
      </div>
    );
  }
}

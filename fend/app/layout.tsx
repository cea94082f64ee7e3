import type { ReactNode } from "react";
import { GeistMono } from "geist/font/mono";
import AppLayout from "../src/layout/AppLayout";
import "./globals.css";

export const metadata = { title: "Tavlin" };

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en" data-theme="light" className={GeistMono.variable}>
      <body>
        <AppLayout>{children}</AppLayout>
      </body>
    </html>
  );
}

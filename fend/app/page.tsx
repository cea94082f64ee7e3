"use client";
import MainPage from "../src/main/MainPage";

export default function Page() {
  return <MainPage />;
}

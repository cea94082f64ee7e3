"use client";
// The plain page for a path the application does not have.
import styles from "./NotFound.module.css";

export default function NotFound() {
  return (
    <div className={styles.page}>
      <h1 className={styles.code}>404</h1>
      <p className={styles.text}>This page could not be found.</p>
    </div>
  );
}

"use client";
// The licence agreement, always in English whatever language is chosen.
import DocLayout from "./DocLayout";
import { eulaText } from "./docText";
import { eulaSections, paragraphKeys } from "./legalSections";
import { EULA_SOFTWARE_NAME, MAKER_CONTACT, MAKER_NAME, MAKER_SEAT, MAKER_WEBSITE } from "../i18n/maker";
import styles from "./Docs.module.css";

export default function EulaPage({ inOverlay }: { inOverlay: boolean }) {
  const et = (key: string) => eulaText(`eula.${key}`);

  return (
    <DocLayout inOverlay={inOverlay} menuEvent="open-eula" closeLabel="Close EULA" title={et("title")} subtitle={et("lede")}>
      <div className={styles.head}>
        <div className={styles.eyebrow}>{et("eyebrow")}</div>
        <h2>{et("title")}</h2>
        <p>{et("lede")}</p>
        <dl className={styles.facts}>
          <dt>{et("meta.effectiveDate")}</dt>
          <dd>{et("meta.effectiveDateValue")}</dd>
          <dt>{et("meta.software")}</dt>
          <dd>{EULA_SOFTWARE_NAME}</dd>
          <dt>{et("meta.licensor")}</dt>
          <dd>
            {MAKER_NAME} ({MAKER_SEAT})
          </dd>
          <dt>{et("meta.contact")}</dt>
          <dd>{MAKER_CONTACT}</dd>
          <dt>{et("meta.website")}</dt>
          <dd>{MAKER_WEBSITE}</dd>
        </dl>
      </div>

      {eulaSections.map(([name, count]) => (
        <section key={name} className={styles.section}>
          <h3>{et(`sections.${name}.title`)}</h3>
          {paragraphKeys(count).map((p) => (
            <p key={p}>{et(`sections.${name}.${p}`)}</p>
          ))}
        </section>
      ))}
    </DocLayout>
  );
}

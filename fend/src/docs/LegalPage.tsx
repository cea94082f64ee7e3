"use client";
// The open-source notices, in the chosen language where a text exists, else English.
import { useTranslation } from "../i18n/TranslationProvider";
import LanguageMenu from "../i18n/LanguageMenu";
import DocLayout from "./DocLayout";
import { legalText } from "./docText";
import { legalSections, paragraphKeys } from "./legalSections";
import { MAKER_NAME, PRODUCT_NAME } from "../i18n/maker";
import styles from "./Docs.module.css";

export default function LegalPage({ inOverlay }: { inOverlay: boolean }) {
  const { t } = useTranslation();
  const lt = (key: string) => legalText(t, `legalDocument.${key}`);

  return (
    <DocLayout
      inOverlay={inOverlay}
      menuEvent="open-legal"
      closeLabel="Close legal notices"
      title={lt("title")}
      subtitle={lt("lede")}
      languageMenu={<LanguageMenu />}
    >
      <div className={styles.head}>
        <div className={styles.eyebrow}>Legal Notice</div>
        <h2>{lt("title")}</h2>
        <p>{lt("lede")}</p>
        <dl className={styles.facts}>
          <dt>{lt("meta.product")}</dt>
          <dd>{PRODUCT_NAME}</dd>
          <dt>{lt("meta.publisher")}</dt>
          <dd>{MAKER_NAME}</dd>
          <dt>{lt("meta.noticeDate")}</dt>
          <dd>{lt("meta.noticeDateValue")}</dd>
        </dl>
      </div>

      <section className={styles.section}>
        <h3>{lt("summary.title")}</h3>
        <p>{lt("summary.p1")}</p>
        <p>{lt("summary.p2")}</p>
      </section>

      {legalSections.map(([name, count]) => (
        <section key={name} className={styles.section}>
          <h3>{lt(`sections.${name}.title`)}</h3>
          {paragraphKeys(count).map((p) => (
            <p key={p}>{lt(`sections.${name}.${p}`)}</p>
          ))}
        </section>
      ))}

      <section className={styles.section}>
        <h3>{lt("licenseTextAvailability.title")}</h3>
        <p>{lt("licenseTextAvailability.p1")}</p>
      </section>
    </DocLayout>
  );
}

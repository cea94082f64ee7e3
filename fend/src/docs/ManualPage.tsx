"use client";
// The user manual, in the chosen language; a few operator labels and cards stay
// English (manualFixed).
import { useState, type MouseEvent, type ReactNode } from "react";
import { useTranslation } from "../i18n/TranslationProvider";
import { inShell, shellOpen } from "../native/shell";
import LanguageMenu from "../i18n/LanguageMenu";
import DocLayout from "./DocLayout";
import { SUPPORT_URL } from "../i18n/maker";
import { openSupport } from "./support";
import { contentsNumber, isSubsection, manualSections, sectionByNumber } from "./manualSections";
import {
  EXAMPLE_LABEL,
  booleanCard,
  cleaningLabels,
  dateCard,
  deleteAllIfDuplicatesItem,
  mathItem,
  method6,
  numberFilterItems,
} from "./manualFixed";
import styles from "./Docs.module.css";

function Card({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <div className={styles.card}>
      {title !== undefined && <h4>{title}</h4>}
      {children}
    </div>
  );
}

function Note({ children }: { children: ReactNode }) {
  return <div className={styles.note}>{children}</div>;
}

/** Code-like lines; an entry [text, true] is indented. */
function Code({ lines }: { lines: (string | [string, boolean])[] }) {
  return (
    <div className={styles.code}>
      {lines.map((l, i) =>
        typeof l === "string" ? <div key={i}>{l}</div> : <div key={i} className={l[1] ? styles.indent : undefined}>{l[0]}</div>,
      )}
    </div>
  );
}

function Item({ name, text, children }: { name: string; text: string; children?: ReactNode }) {
  return (
    <li>
      <strong>{name}</strong> — {text}
      {children}
    </li>
  );
}

export default function ManualPage({ inOverlay }: { inOverlay: boolean }) {
  const { t: translate } = useTranslation();
  const m = (key: string) => translate(`manual.${key}`);

  const heading = (num: string, titleKey: string) => {
    const s = sectionByNumber(num)!;
    return `${contentsNumber(s)}${m(titleKey)}`;
  };

  const goTo = (anchor: string) => (e: MouseEvent) => {
    e.preventDefault();
    document.getElementById(anchor)?.scrollIntoView({ block: "start" });
  };

  const [helpElsewhere, setHelpElsewhere] = useState(false);
  const contactSupport = () => {
    void openSupport(SUPPORT_URL, inShell() ? shellOpen : null).then((opened) => setHelpElsewhere(!opened));
  };

  const textFilters = ["isExactly", "notExactly", "onlyContains", "deleteContains", "startsWith", "notStartsWith", "endsWith", "notEndsWith"];
  const withoutExample = new Set(["notStartsWith", "notEndsWith"]);

  const operations = (base: string, withExtras: boolean) => (
    <Card title={m("common.operations")}>
      <ul>
        <Item name={m(`${base}.save.title`)} text={m(`${base}.save.description`)}>
          {withExtras && <div className={styles.inlineCode}>{m(`${base}.save.example`)}</div>}
        </Item>
        <Item name={m(`${base}.load.title`)} text={m(`${base}.load.description`)} />
        {withExtras && <Item name={m(`${base}.quickApply.title`)} text={m(`${base}.quickApply.description`)} />}
        <Item name={m("common.edit")} text={m(`${base}.editDescription`)} />
        <Item name={m("common.rename")} text={m(`${base}.renameDescription`)} />
        <Item name={m("common.delete")} text={m(`${base}.deleteDescription`)} />
      </ul>
    </Card>
  );

  return (
    <DocLayout
      inOverlay={inOverlay}
      menuEvent="open-manual"
      closeLabel="Close manual"
      title={m("title")}
      subtitle={m("subtitle")}
      languageMenu={<LanguageMenu />}
    >
      <nav className={styles.contents} aria-label={m("tableOfContents")}>
        <h2>{m("tableOfContents")}</h2>
        <ul>
          {manualSections.map((s) => (
            <li key={s.anchor} className={isSubsection(s) ? styles.sub : undefined}>
              <a href={`#${s.anchor}`} onClick={goTo(s.anchor)}>
                {contentsNumber(s)}
                {m(s.navKey)}
              </a>
            </li>
          ))}
        </ul>
      </nav>

      <section id="getting-started" className={styles.section}>
        <h2>{heading("1", "gettingStarted.title")}</h2>
        <div id="installation" className={styles.section}>
          <h3>{heading("1.1", "installation.title")}</h3>
          <p>{m("installation.description")}</p>
          <ol>
            <li>{m("installation.step1")}</li>
            <li>{m("installation.step2")}</li>
            <li>{m("installation.step3")}</li>
          </ol>
        </div>
      </section>

      <section id="interface" className={styles.section}>
        <h2>{heading("2", "interface.title")}</h2>
        <div id="menu-bar" className={styles.section}>
          <h3>{heading("2.1", "menuBar.title")}</h3>
          <p>{m("menuBar.description")}</p>
          <ul>
            <li><strong>Window:</strong> {m("menuBar.window")}</li>
            <li><strong>Legal:</strong> {m("menuBar.legal")}</li>
            <li><strong>Help:</strong> {m("menuBar.help")}</li>
          </ul>
        </div>
        <div id="main-window" className={styles.section}>
          <h3>{heading("2.2", "mainWindow.title")}</h3>
          <p>{m("mainWindow.description")}</p>
          <div className={styles.cards}>
            {["selectFile", "selectedColumns", "preview", "filters"].map((c) => (
              <Card key={c} title={m(`mainWindow.${c}.title`)}>
                <p>{m(`mainWindow.${c}.description`)}</p>
              </Card>
            ))}
          </div>
        </div>
      </section>

      <section id="features" className={styles.section}>
        <h2>{heading("3", "features.title")}</h2>
        <p>{m("features.description")}</p>
        <div className={styles.cards}>
          {["selectColumns", "saveFilters", "addNewColumns", "saveFile"].map((c) => (
            <Card key={c} title={m(`features.${c}.title`)}>
              <p>{m(`features.${c}.description`)}</p>
            </Card>
          ))}
        </div>
      </section>

      <section id="filters-guide" className={styles.section}>
        <h3>{heading("3.1", "filtersGuide.title")}</h3>
        <Note>{m("filtersGuide.caseInsensitiveNote")}</Note>

        <Card title={m("textFilters.title")}>
          <ul>
            {textFilters.map((f) => (
              <Item key={f} name={m(`textFilters.${f}.name`)} text={m(`textFilters.${f}.description`)}>
                {!withoutExample.has(f) && <div className={styles.inlineCode}>{m(`textFilters.${f}.example`)}</div>}
              </Item>
            ))}
          </ul>
        </Card>

        <Card title={m("numberFilters.title")}>
          <ul>
            {numberFilterItems.map((it) => (
              <Item key={it.key} name={it.label} text={m(`numberFilters.${it.key}`)} />
            ))}
            <Item name={mathItem.label} text={mathItem.text}>
              <Code lines={mathItem.examples} />
            </Item>
          </ul>
        </Card>

        <Card title={dateCard.title}>
          <p>{dateCard.text}</p>
          <Code lines={[EXAMPLE_LABEL, dateCard.example]} />
        </Card>

        <Card title={booleanCard.title}>
          <p>{booleanCard.text}</p>
          <Code lines={[EXAMPLE_LABEL, booleanCard.example]} />
        </Card>

        <Card title={m("listFilters.title")}>
          <ul>
            {["isIn", "notIn"].map((f) => (
              <Item key={f} name={m(`listFilters.${f}.name`)} text={m(`listFilters.${f}.description`)}>
                <Code lines={[m(`listFilters.${f}.example1`), m(`listFilters.${f}.example2`)]} />
              </Item>
            ))}
          </ul>
        </Card>

        <Card title={m("cleaningFilters.title")}>
          <ul>
            <Item name={cleaningLabels.deleteDuplicates} text={m("cleaningFilters.deleteDuplicates")} />
            <Item name={deleteAllIfDuplicatesItem.label} text={deleteAllIfDuplicatesItem.text}>
              <Code lines={[EXAMPLE_LABEL, deleteAllIfDuplicatesItem.example]} />
            </Item>
            <Item name={cleaningLabels.deleteEmpty} text={m("cleaningFilters.deleteEmpty")} />
            <Item name={cleaningLabels.deleteNonEmpty} text={m("cleaningFilters.deleteNonEmpty")} />
          </ul>
        </Card>

        <Card title={m("modifyData.title")}>
          <ul>
            <Item name={m("modifyData.replace.name")} text={m("modifyData.replace.description")}>
              <Code lines={[m("modifyData.replace.example1")]} />
              <Note>* {m("modifyData.replace.note")}</Note>
              <Code lines={[m("modifyData.replace.example2"), m("modifyData.replace.example3")]} />
            </Item>
            <Item name={m("modifyData.math.name")} text={m("modifyData.math.description")}>
              <Code lines={[m("modifyData.math.examples")]} />
            </Item>
            <Item name={m("modifyData.charExtract.name")} text={m("modifyData.charExtract.description")}>
              <Code
                lines={["first5", "last5", "firstMinus1", "lastMinus1", "chained"].map((k) => m(`modifyData.charExtract.${k}`))}
              />
              <p className={styles.muted}>{m("modifyData.charExtract.copyNote")}</p>
            </Item>
          </ul>
        </Card>
      </section>

      <section id="nc-guide" className={styles.section}>
        <h3>{heading("3.2", "newColumnGuide.title")}</h3>
        <p>{m("newColumnGuide.creating")}</p>
        {[1, 2, 3].map((n) => (
          <Card key={n} title={`${n}. ${m(`newColumnGuide.method${n}.title`)}`}>
            <p>{m(`newColumnGuide.method${n}.description`)}</p>
            <Code
              lines={[
                EXAMPLE_LABEL,
                m(`newColumnGuide.method${n}.example`),
                ...(n === 3 ? [m("newColumnGuide.method3.result")] : []),
              ]}
            />
          </Card>
        ))}
        <Card title={`4. ${m("newColumnGuide.method4.title")}`}>
          <p>{m("newColumnGuide.method4.description")}</p>
          <ul>
            <li>{m("newColumnGuide.method4.forNumeric")}</li>
            <li>{m("newColumnGuide.method4.forOther")}</li>
          </ul>
          <Code
            lines={["exampleLabel", "exampleColumn", "exampleFilter", "exampleValue", "exampleTrue", "exampleFalse"].map((k) =>
              m(`newColumnGuide.method4.${k}`),
            )}
          />
        </Card>
        <Card title={`5. ${m("newColumnGuide.method5.title")}`}>
          <p>{m("newColumnGuide.method5.description")}</p>
          {[1, 2].map((b) => (
            <Code
              key={b}
              lines={[
                m(`newColumnGuide.method5.example${b}Label`),
                m(`newColumnGuide.method5.example${b}Step1`),
                m(`newColumnGuide.method5.example${b}Step2`),
                m(`newColumnGuide.method5.example${b}Step3`),
                [m(`newColumnGuide.method5.example${b}Step3a`), true],
                [m(`newColumnGuide.method5.example${b}Step3b`), true],
              ]}
            />
          ))}
        </Card>
        <Card title={`6. ${method6.title}`}>
          <p>{method6.text}</p>
          <Code lines={[EXAMPLE_LABEL, ...method6.examples]} />
          <Note>{method6.note}</Note>
        </Card>
      </section>

      <section id="filter-sets" className={styles.section}>
        <h3>{heading("3.3", "filterSets.title")}</h3>
        <p>{m("filterSets.description")}</p>
        {operations("filterSets", true)}
      </section>

      <section id="group-settings" className={styles.section}>
        <h3>{heading("3.4", "groupSettings.title")}</h3>
        <p>{m("groupSettings.description")}</p>
        {operations("groupSettings", false)}
      </section>

      <section id="preview-modes" className={styles.section}>
        <h3>{heading("3.5", "previewModes.title")}</h3>
        <p>{m("previewModes.description")}</p>
        <Card title={m("previewModes.availableModes")}>
          <ul>
            {["peek", "head", "tail", "full"].map((mode) => (
              <Item key={mode} name={m(`previewModes.${mode}.title`)} text={m(`previewModes.${mode}.description`)}>
                {mode === "full" && <Code lines={[m("previewModes.full.example")]} />}
              </Item>
            ))}
          </ul>
        </Card>
      </section>

      <section id="tvl-files" className={styles.section}>
        <h3>{heading("3.6", "tvlFiles.title")}</h3>
        <p>{m("tvlFiles.description")}</p>
        <Card title={m("tvlFiles.containsTitle")}>
          <ul>
            {["rawData", "filterSettings", "groupSettings"].map((k) => (
              <Item key={k} name={m(`tvlFiles.${k}.title`)} text={m(`tvlFiles.${k}.description`)} />
            ))}
          </ul>
        </Card>
        <Note>{m("tvlFiles.note")}</Note>
      </section>

      <section id="troubleshooting" className={styles.section}>
        <h2>{heading("4", "troubleshooting.title")}</h2>
        {["wontStart", "performance"].map((k) => (
          <Card key={k} title={m(`troubleshooting.${k}.title`)}>
            <p>{m(`troubleshooting.${k}.description`)}</p>
          </Card>
        ))}
      </section>

      <section id="faq" className={styles.section}>
        <h2>{heading("5", "faq.title")}</h2>
        {["q1", "q3", "q4"].map((q) => (
          <Card key={q} title={m(`faq.${q}.question`)}>
            <p>{m(`faq.${q}.answer`)}</p>
          </Card>
        ))}
      </section>

      <section id="privacy" className={styles.section}>
        <h2>{heading("6", "privacy.title")}</h2>
        <Card title={m("privacy.noThirdParty.title")}>
          <p>{m("privacy.noThirdParty.description")}</p>
        </Card>
      </section>

      <footer className={styles.footer}>
        <p>{m("footer.needHelp")}</p>
        <button type="button" className={styles.support} onClick={contactSupport}>
          {m("footer.contactSupport")}
        </button>
        {helpElsewhere && (
          <p role="status" data-testid="support-elsewhere">
            {m("footer.helpElsewhere")}
          </p>
        )}
      </footer>
    </DocLayout>
  );
}

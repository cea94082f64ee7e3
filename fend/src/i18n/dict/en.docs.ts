// English texts of the manual, the open-source notices and the licence agreement.
import { MAKER_NAME } from "../maker";

export const enManual = {
  title: "Tavlin Manual",
  subtitle: "How to clean, filter, reshape and summarise tables with Tavlin",
  tableOfContents: "Contents",
  nav: {
    gettingStarted: "Getting started",
    installation: "Installation",
    interface: "The interface",
    menuBar: "Menu bar",
    mainWindow: "Main window",
    features: "Features",
    filtersGuide: "Filters guide",
    ncGuide: "New columns",
    filterSets: "Filter sets",
    groupSettings: "Group settings",
    previewModes: "Preview modes",
    tvlFiles: "Project files (.tvl)",
    troubleshooting: "Troubleshooting",
    faq: "Questions and answers",
    privacy: "Privacy",
  },
  gettingStarted: {
    title: "Getting started",
  },
  installation: {
    title: "Installation",
    description:
      "Tavlin is one program with its interface built in. It runs on Linux with GTK 3 and WebKitGTK and needs no network connection for its work.",
    step1:
      "In the Tavlin source folder run make run: it installs the missing system packages, builds the program and starts it.",
    step2:
      "Later, start the built program build/tavlin directly. A project file can be given on the command line, for example build/tavlin sales.tvl.",
    step3:
      "Click the file button at the top left (or drop a file on the window) and choose a workbook (xls, xlsx, xlsm, xlsb), a text file (csv, tsv, txt) or a project (tvl).",
  },
  interface: {
    title: "The interface",
  },
  menuBar: {
    title: "Menu bar",
    description: "The menu bar has three menus:",
    window:
      "Minimize, Maximize (again to restore), Fullscreen (again to leave), the editing commands Undo, Redo, Cut, Copy, Paste and Select All, and Quit.",
    legal: "Open Source Notices and EULA open these documents over the main window.",
    help: "Manual opens this manual. Each document closes with the button at its top right.",
  },
  mainWindow: {
    title: "Main window",
    description:
      "The header shows the file button, the Reset button and the settings button. Below it the data panel with the column list and the preview sits beside the tool panel with the Filters, Group and Saved tabs.",
    selectFile: {
      title: "Select File",
      description:
        "The file button opens a file dialog; once a file is loaded it shows the file's name. Reset clears the loaded file with its filters, new columns and group settings. Workbooks with several sheets get a sheet selector above the column list.",
    },
    selectedColumns: {
      title: "Selected columns",
      description:
        "Click column names in the column list to select them. In the Filters tab the selected columns can be dragged into a new order; Apply shows only them, in that order.",
    },
    preview: {
      title: "Preview",
      description:
        "The preview shows the filtered or the grouped result, with the column and row count and the zoom. Ctrl with + or - (or Ctrl with the mouse wheel) zooms the table from 50% to 200%.",
    },
    filters: {
      title: "Filters",
      description:
        "The Filters tab holds the header row, the column selection, new columns, type conversion and the list of filters. Filters run one after another, each on the result of the ones before.",
    },
  },
  features: {
    title: "Features",
    description: "The main things you can do with a loaded file:",
    selectColumns: {
      title: "Select columns",
      description:
        "Choose the columns to keep and their order; All columns selects every column at once. Set the header row if the column names are not in the first row.",
    },
    saveFilters: {
      title: "Save filters",
      description:
        "Save the column selection, new columns and filters as a named filter set and apply it again to this or another file later.",
    },
    addNewColumns: {
      title: "Add new columns",
      description:
        "Add a column with a fixed value, joined or calculated from other columns, or set by a condition on another column.",
    },
    saveFile: {
      title: "Save file",
      description:
        "Save the shown result as CSV, TSV, TXT or XLSX, or the whole work as a TVL project. Files are written next to the original; an existing file is never replaced, a number is added to the name instead.",
    },
  },
  filtersGuide: {
    title: "Filters guide",
    caseInsensitiveNote:
      "Text filters ignore upper and lower case: Apple, APPLE and apple are the same. Several values are separated by commas.",
  },
  textFilters: {
    title: "Text filters",
    isExactly: {
      name: "Is exactly",
      description: "keeps rows whose cell equals one of the values; spaces around the cell are ignored",
      example: "Example: Paris, Rome keeps rows whose city is Paris or Rome.",
    },
    notExactly: {
      name: "Not exactly",
      description: "keeps rows whose cell equals none of the values",
      example: "Example: unknown removes rows whose cell is unknown.",
    },
    onlyContains: {
      name: "Only contains",
      description: "keeps rows whose cell contains one of the values anywhere",
      example: "Example: gmail keeps every address containing gmail.",
    },
    deleteContains: {
      name: "Delete contains",
      description: "removes rows whose cell contains one of the values",
      example: "Example: test, demo removes rows mentioning test or demo.",
    },
    startsWith: {
      name: "Starts with",
      description: "keeps rows whose cell begins with one of the values",
      example: "Example: KR- keeps codes such as KR-001.",
    },
    notStartsWith: {
      name: "Not starts with",
      description: "keeps rows whose cell begins with none of the values",
    },
    endsWith: {
      name: "Ends with",
      description: "keeps rows whose cell ends with one of the values",
      example: "Example: .pdf keeps file names ending in .pdf.",
    },
    notEndsWith: {
      name: "Not ends with",
      description: "keeps rows whose cell ends with none of the values",
    },
  },
  numberFilters: {
    title: "Number filters",
    equals: "keeps rows whose number equals the value",
    lessThan: "keeps rows whose number is below the value",
    lessThanOrEquals: "keeps rows whose number is at most the value",
    greaterThan: "keeps rows whose number is above the value",
    greaterOrEquals: "keeps rows whose number is at least the value",
    notEquals: "keeps rows whose number differs from the value, and rows without a number",
  },
  listFilters: {
    title: "List filters",
    isIn: {
      name: "Is in",
      description: "keeps rows whose cell is one of the listed values; for number columns 7, 7.0 and 007 are the same",
      example1: "Example: 101, 102, 103 keeps those three codes.",
      example2: "Example: North, South keeps two regions (letter case counts in text columns).",
    },
    notIn: {
      name: "Not in",
      description: "keeps rows whose cell is none of the listed values",
      example1: "Example: 0 removes rows whose value is 0.",
      example2: "Example: cancelled, refunded removes two statuses.",
    },
  },
  cleaningFilters: {
    title: "Cleaning filters",
    deleteDuplicates: "keeps the first row of every repeated value in the column and removes the later ones",
    deleteEmpty: "removes rows whose cell is empty or holds only spaces",
    deleteNonEmpty: "keeps only the rows whose cell is empty",
  },
  modifyData: {
    title: "Modify data",
    replace: {
      name: "Replace",
      description: "replaces text inside the cells; write old:new pairs separated by commas",
      example1: "Example: NYC:New York, LA:Los Angeles",
      note: "Old texts are found without regard to upper and lower case, and the pairs work in order, each on the result of the one before.",
      example2: "Example: - : (nothing after the colon) deletes every hyphen.",
      example3: "Example: Inc.:Incorporated writes the full word.",
    },
    math: {
      name: "Math",
      description: "recomputes every number of the column; results are rounded to four decimals",
      examples: "Examples: *2, /4, +100, -5, mod 2, round(2), sqrt, abs, ^2",
    },
    charExtract: {
      name: "Char extract",
      description: "keeps only part of each cell's text; write rules like first:5 or last:2, separated by commas",
      first5: "first:5 keeps the first 5 characters (ABCDEFGH → ABCDE)",
      last5: "last:5 keeps the last 5 characters (ABCDEFGH → DEFGH)",
      firstMinus1: "first:-1 drops the last character (ABCDEFGH → ABCDEFG)",
      lastMinus1: "last:-1 drops the first character (ABCDEFGH → BCDEFGH)",
      chained: "first:5, last:2 applies the rules in order (ABCDEFGH → ABCDE → DE)",
      copyNote: "The filter changes the column itself. To keep the original, make a new column with Generate value if and char extract.",
    },
  },
  newColumnGuide: {
    title: "New columns",
    creating:
      "Click New Column in the Filters tab, type the name and choose how the values are made. Add Column adds it to the selection and shows it.",
    method1: {
      title: "Fixed value",
      description: "Leave Populate from at None and type a value: every row gets it.",
      example: "Name Country, value Korea: every row reads Korea.",
    },
    method2: {
      title: "Join columns",
      description:
        "Choose EXISTING COLUMNS, then Concat, and click the columns in order. The separator field between them holds the text put between the values.",
      example: "First name, separator space, Last name: Ada Lovelace.",
    },
    method3: {
      title: "Row numbers",
      description: "The column # Index gives each row its number counted from 1; join it with other columns or use it alone.",
      example: "# Index, separator -, Code",
      result: "Result: 1-A17, 2-B03, 3-C44 …",
    },
    method4: {
      title: "Value by a condition",
      description:
        "Choose a column under Populate from, then a filter under Generate value if, its value, and the texts for IF TRUE and IF FALSE.",
      forNumeric: "Number columns offer comparisons such as > greater than.",
      forOther: "Text columns offer text filters such as only contains or starts with.",
      exampleLabel: "Example:",
      exampleColumn: "Populate from: Amount",
      exampleFilter: "Generate value if: > greater than",
      exampleValue: "Value: 1000",
      exampleTrue: "IF TRUE: large",
      exampleFalse: "IF FALSE: small",
    },
    method5: {
      title: "Changed copy of a column",
      description:
        "With a modify filter (replace, math, char extract) under Generate value if, the new column receives the changed values and the source column stays as it was.",
      example1Label: "Example 1: area code from a phone number",
      example1Step1: "Name: Area",
      example1Step2: "Populate from: Phone",
      example1Step3: "Generate value if: char extract",
      example1Step3a: "Value: first:3",
      example1Step3b: "Result: 021-555-0101 gives 021",
      example2Label: "Example 2: price with tax",
      example2Step1: "Name: Gross",
      example2Step2: "Populate from: Price",
      example2Step3: "Generate value if: math",
      example2Step3a: "Value: *1.1",
      example2Step3b: "Result: 200 gives 220",
    },
  },
  filterSets: {
    title: "Filter sets",
    description:
      "A filter set keeps the sheet, the header row, the selected columns, the new columns and the filters under a name.",
    save: {
      title: "Save",
      description:
        "In the Filters tab click Save, type a name (my_filter when left empty), check the preview and click Save filters.",
      example: "Example: monthly_cleanup",
    },
    load: {
      title: "Load",
      description:
        "In the Saved tab click a set to see what it holds; the edit button replays it on the loaded file and opens the Filters tab.",
    },
    quickApply: {
      title: "Quick apply",
      description:
        "The top row of the Saved tab applies a chosen set to the loaded file and saves the result in one step, with an optional name and the file type.",
    },
    editDescription: "replays the set on the loaded file so that you can change it and save it again.",
    renameDescription: "gives the set file a new name (Enter to confirm, Escape to cancel).",
    deleteDescription: "removes the set file after you expand the entry.",
  },
  common: {
    operations: "Operations",
    edit: "Edit",
    rename: "Rename",
    delete: "Delete",
  },
  groupSettings: {
    title: "Group settings",
    description:
      "The Group tab builds a summary in numbered steps: conditions, group by, pivot columns, result columns with an aggregation, having rules, order by and totals. A group set keeps all of them.",
    save: {
      title: "Save",
      description: "Click Save in the Group tab, type a name (my_group when left empty) and click Save again.",
    },
    load: {
      title: "Load",
      description: "In the Saved tab the edit button of a group set fills the Group tab with it and runs the grouping.",
    },
    editDescription: "fills the Group tab with the set and applies it to the loaded file.",
    renameDescription: "gives the set file a new name.",
    deleteDescription: "removes the set file.",
  },
  previewModes: {
    title: "Preview modes",
    description:
      "The buttons below the preview choose how many rows are shown. Each view (filtered and grouped) remembers its own mode.",
    availableModes: "Available modes:",
    peek: {
      title: "Peak",
      description: "the first 10 and the last 10 rows with a gap between them; the fastest view.",
    },
    head: {
      title: "Head",
      description: "the first 50 rows.",
    },
    tail: {
      title: "Tail",
      description: "the last 50 rows.",
    },
    full: {
      title: "Full",
      description: "every row; rows are fetched in windows while you scroll.",
      example: "Example: scrolling to the middle of 1,000,000 rows loads only the rows around that place.",
    },
  },
  tvlFiles: {
    title: "Project files (.tvl)",
    description:
      "A project file keeps your data and your whole work in one file. Save with the type TVL; open it with the file button, by dropping it on the window or from the command line.",
    containsTitle: "A project file contains:",
    rawData: {
      title: "Data",
      description: "the table itself, so the original file is not needed to reopen the project.",
    },
    filterSettings: {
      title: "Filter settings",
      description: "the header row, the sheet, the selected columns, the new columns and the filters.",
    },
    groupSettings: {
      title: "Group settings",
      description: "conditions, group by, pivot columns, result columns, having, order by and totals.",
    },
    note:
      "When a project is opened, its settings are applied again in order; a grouped project opens in the grouped view with the Group tab.",
  },
  troubleshooting: {
    title: "Troubleshooting",
    wontStart: {
      title: "The program does not start",
      description:
        "Start it from a terminal to see its message. It needs the GTK 3 and WebKitGTK 4.1 libraries; make run installs them on Debian systems.",
    },
    performance: {
      title: "Large files are slow",
      description:
        "CSV files load faster than workbooks. Use Peak, Head or Tail while working and Full only to look through all rows. The program keeps several copies of the table in memory; a load that would not fit fails with a message.",
    },
  },
  faq: {
    title: "Questions and answers",
    q1: {
      question: "Does Tavlin change my original file?",
      answer: "No. Every save writes a new file next to the original, and an existing file is never replaced.",
    },
    q3: {
      question: "Where are my filter and group sets kept?",
      answer:
        "In the Tavlin folder of your user data folder (~/.local/share/Tavlin, or $XDG_DATA_HOME/Tavlin when that is set), in its filters and groups folders. The F and G buttons in the Saved tab open them.",
    },
    q4: {
      question: "Which file types can I open and save?",
      answer: "Open: xls, xlsx, xlsm, xlsb, csv, tsv, txt and tvl. Save: csv, tsv, txt, xlsx and tvl.",
    },
  },
  privacy: {
    title: "Privacy",
    noThirdParty: {
      title: "Your data stays on your computer",
      description:
        "Tavlin works offline. It sends no data, usage statistics or crash reports anywhere and starts no update check on its own. Settings and saved sets are plain files in your user folders.",
    },
  },
  footer: {
    needHelp: "Need more help?",
    contactSupport: "Contact support",
    helpElsewhere: "The support address cannot be opened. For help, see the project's documentation (README.md) that comes with the program.",
  },
};

export const enLegalDocument = {
  title: "Open Source Notices",
  lede: "Tavlin is built with open-source software. This page lists those components and their licences.",
  meta: {
    product: "Product",
    publisher: "Publisher",
    noticeDate: "Notice date",
    noticeDateValue: "17 December 2026",
  },
  summary: {
    title: "Summary",
    p1: "Tavlin's interface is built with the npm packages next, react, react-dom, zustand, @dnd-kit and geist, and the program uses system libraries such as GTK, WebKitGTK, ICU and several compression libraries.",
    p2: "Each component remains under its own licence. Nothing in the Tavlin licence agreement limits the rights those licences give you.",
  },
  sections: {
    commercialDistribution: {
      title: "How Tavlin is distributed",
      p1: `Tavlin is made available by the ${MAKER_NAME} as one program that carries its own code and its interface files.`,
      p2: "The system libraries listed below are not copied into the program: it uses the versions installed on your computer by the operating system.",
      p3: "Anyone who passes Tavlin on must pass these notices and the licence texts along with it.",
    },
    permissiveLicenses: {
      title: "Permissive licences",
      p1: "Interface packages: next 16.5.2 with its client runtime (MIT; its bundled @swc/helpers: Apache-2.0), react 19.3.1, react-dom 19.3.1 and scheduler 0.28.0 (MIT), zustand 5.1.0 (MIT), @dnd-kit/core 6.3.1, @dnd-kit/sortable 10.0.0, @dnd-kit/utilities 3.2.2 and @dnd-kit/accessibility (MIT).",
      p2: "System libraries: ICU (Unicode licence), libarchive (BSD-2-Clause), expat (MIT), zlib (zlib licence), bzip2 (bzip2 licence, BSD-style), xz/liblzma (public domain), zstd (BSD-3-Clause), snappy (BSD-3-Clause), brotli (MIT), pugixml (MIT), nlohmann/json (MIT) and OpenSSL libcrypto 3 (Apache-2.0).",
    },
    attributionLicenses: {
      title: "Licences with further conditions",
      p1: "The Geist Mono font from the geist 1.10.0 package is used under the SIL Open Font License 1.1; its licence text ships with the interface files as licenses/geist-mono-OFL.txt.",
      p2: "GTK 3, GLib, WebKitGTK 4.1 and libsoup 3 are used under the GNU Lesser General Public License 2.1 or later (parts of WebKitGTK under BSD licences).",
    },
    sourceObligations: {
      title: "Source code",
      p1: "The LGPL libraries are linked dynamically and used unmodified; you can replace them with other compatible versions. Their source code is available from your operating system's distribution.",
      p2: "The source code of every npm package listed here is published in the npm registry, and Tavlin's own source code is kept in its project repository.",
    },
    optionalBinaries: {
      title: "Additional programs",
      p1: "Tavlin downloads no additional programs, plug-ins or fonts while it runs.",
      p2: "An update component is built in, but it starts no update check on its own and cannot install updates on this platform.",
      p3: "Tools used only to build Tavlin (compilers, Node.js, TypeScript and test tools) are not part of the program.",
    },
    customerRights: {
      title: "Your rights",
      p1: "You may use, study and share each open-source component under the terms of its licence, independently of Tavlin.",
      p2: "Where a licence here and the Tavlin licence agreement differ, the component's own licence applies to that component.",
    },
  },
  licenseTextAvailability: {
    title: "Licence texts",
    p1: "The full licence texts come with the components: the LICENSE file of each npm package, licenses/geist-mono-OFL.txt for the font, and on Debian systems /usr/share/doc/<package>/copyright for every system library.",
  },
};

export const enEula = {
  title: "End-User Licence Agreement",
  lede: "Please read these terms before you use Tavlin.",
  eyebrow: "Licence agreement",
  meta: {
    effectiveDate: "Effective date",
    effectiveDateValue: "17 December 2026",
    software: "Software",
    licensor: "Licensor",
    contact: "Contact",
    website: "Website",
  },
  sections: {
    licenseGrant: {
      title: "1. Licence",
      p1: "You may install and use Tavlin on any number of computers for personal or professional work.",
      p2: "This licence covers Tavlin's own code. The open-source components inside it keep their own licences, listed in the Open Source Notices.",
    },
    ownership: {
      title: "2. Ownership",
      p1: `Tavlin is the work of the ${MAKER_NAME}, who keep all rights not granted here.`,
      p2: "Your files, the results you save and your saved sets belong to you.",
    },
    permittedUse: {
      title: "3. Permitted use",
      p1: "You may open, clean, filter, reshape, summarise and save data of your own or data you are allowed to use.",
      p2: "You may keep copies of the program for backup.",
      p3: "You may use the results you make with Tavlin for any lawful purpose.",
    },
    restrictions: {
      title: "4. Restrictions",
      p1: "Do not use Tavlin to process data you have no right to process.",
      p2: "Do not remove or change the copyright and licence notices.",
      p3: "Do not present a changed version as the original Tavlin.",
      p4: "Do not sell Tavlin itself as your own product.",
      p5: "Do not use Tavlin against the law that applies to you.",
      p6: "The open-source licences of the included components take precedence over these restrictions for those components.",
    },
    userData: {
      title: "5. Your data",
      p1: "Tavlin works on your computer only and sends none of your data anywhere.",
      p2: "Files are read from and written to the places you choose; an existing file is never replaced.",
      p3: "Saved filter and group sets are kept as files in your user data folder.",
      p4: "Interface settings are kept in a settings file in your user folder.",
      p5: "You are responsible for backups of your data.",
    },
    updates: {
      title: "6. Updates",
      p1: "Tavlin starts no update check on its own.",
      p2: "New versions, when there are any, are provided as they are, under this agreement or its newer version.",
      p3: "No one is obliged to provide updates or support.",
    },
    thirdParty: {
      title: "7. Third-party components",
      p1: "Tavlin contains and uses open-source components by other authors.",
      p2: "They are listed with their licences in the Open Source Notices (menu Legal).",
    },
    noAdvice: {
      title: "8. No advice",
      p1: "Tavlin is a tool; its results are not financial, legal, medical or other professional advice.",
      p2: "Check important results before you rely on them.",
    },
    warranties: {
      title: "9. No warranty",
      p1: "Tavlin is provided \"as is\", without warranty of any kind.",
      p2: "There is no warranty that it is free of errors or fits a particular purpose.",
      p3: "Some legal systems do not allow these exclusions; there they apply as far as allowed.",
    },
    liability: {
      title: "10. Limitation of liability",
      p1: "As far as the law allows, the authors are not liable for any damage caused by using or being unable to use Tavlin.",
      p2: "This includes lost data, lost profit and interruption of work.",
      p3: "Liability that cannot be excluded by law stays unaffected.",
      p4: "You use the program at your own risk.",
    },
    termination: {
      title: "11. Termination",
      p1: "This licence ends if you break its terms.",
      p2: "When it ends, stop using Tavlin and delete your copies.",
      p3: "Sections 2, 8, 9 and 10 continue to apply after the end.",
    },
    governingLaw: {
      title: "12. Applicable law",
      p1: "This agreement chooses no particular country's law or court.",
      p2: "Mandatory law of the place where you live, in particular consumer protection law, applies in any case.",
    },
    changes: {
      title: "13. Changes",
      p1: "This agreement may be changed for later versions of Tavlin.",
      p2: "The version shown in the program you use applies to that program.",
    },
    contact: {
      title: "14. Contact",
      p1: "Questions about this agreement: see the project's documentation.",
      p2: "The addresses given above are placeholders until real ones are chosen.",
    },
  },
};

export const enDocs = { manual: enManual, legalDocument: enLegalDocument, eula: enEula };
export type DocsTexts = typeof enDocs;

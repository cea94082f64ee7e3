import { describe, expect, it } from "vitest";
import { baseName, besidePath, fileStem, fileUrlToPath, lastComponent, lowerExtension, parentFolder } from "./paths";

describe("fileUrlToPath", () => {
  it.each([
    ["file:///home/a%20b/data%20set.csv", "/home/a b/data set.csv"],
    ["file:///C:/Users/x/report.xlsx", "C:/Users/x/report.xlsx"],
    ["file:///c:/a%25b.csv", "c:/a%b.csv"],
    ["/plain/path.csv", "/plain/path.csv"],
    ["C:\\data\\a.csv", "C:\\data\\a.csv"],
    ["FILE:///x.csv", "FILE:///x.csv"],
    ["file://%zz", "file://%zz"],
  ])("%s -> %s", (text, path) => {
    expect(fileUrlToPath(text)).toBe(path);
  });
});

describe("parentFolder", () => {
  it.each([
    ["/home/u/data.csv", "/home/u"],
    ["file:///home/u%20v/data.csv", "/home/u v"],
    ["file:///C:/d/e.csv", "C:/d"],
    ["C:\\data\\sub\\a.csv", "C:\\data\\sub"],
    ["C:\\data/mixed\\a.csv", "C:\\data/mixed"],
    ["data.csv", ""],
    ["/data.csv", ""],
    ["\\data.csv", ""],
    ["/top.json", ""],
  ])("%s -> %s", (path, folder) => {
    expect(parentFolder(path)).toBe(folder);
  });
});

describe("name parts", () => {
  it.each([
    ["/d/sales.csv", "sales", "csv"],
    ["/d/report.final.XLSX", "report.final", "xlsx"],
    ["C:\\d\\noext", "noext", ""],
    ["/d/", "file", ""],
  ])("%s", (path, stem, ext) => {
    expect(fileStem(path)).toBe(stem);
    expect(lowerExtension(path)).toBe(ext);
  });
});

describe("last component and base name", () => {
  it.each([
    ["/a/b/c.json", "c.json", "c"],
    ["C:\\sets\\x.y.json", "x.y.json", "x.y"],
    ["plain", "plain", "plain"],
    ["/top.json", "top.json", "top"],
    ["/d/.hidden", ".hidden", ".hidden"],
  ])("%s", (path, file, base) => {
    expect(lastComponent(path)).toBe(file);
    expect(baseName(path)).toBe(base);
  });
});

describe("besidePath", () => {
  it.each([
    ["/data/sales.csv", "/data/sales_flt.tvl"],
    ["C:\\data\\sales.csv", "C:\\data\\sales_flt.tvl"],
    ["sales.csv", "sales_flt.tvl"],
  ])("project beside %s", (master, target) => expect(besidePath(master, "sales_flt.tvl")).toBe(target));
});

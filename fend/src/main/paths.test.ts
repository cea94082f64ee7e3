import { describe, expect, it } from "vitest";
import { fileStem, fileUrlToPath, lowerExtension, parentFolder } from "./paths";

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

// Writes the foreign Parquet fixtures of tests/data/parquet with two other
// writers (the Rust parquet crate through parquet-wasm, and hyparquet-writer),
// and next to each one the cells our reader must give, as JSON:
// {"columns": [...], "rows": [[...], ...]}. Run: node make-fixtures.mjs <out dir>
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { tableFromArrays, tableToIPC, Float64, Utf8, Bool, Int64, vectorFromArray } from 'apache-arrow'
import { ByteWriter, parquetWrite } from 'hyparquet-writer'
import * as pw from 'parquet-wasm/node'

const out = process.argv[2] ?? '.'
mkdirSync(out, { recursive: true })

// 40 rows: repeated texts (dictionary-friendly), non-ASCII, nulls, floats with
// NaN and infinities, booleans, and an int64 column (read as nulls).
const n = 40
const words = ['alpha', 'beta', 'gamma', 'дельта', 'ε', '']
const s = [], d = [], b = [], i64 = [], u = []
for (let k = 0; k < n; k++) {
  s.push(k % 7 === 3 ? null : words[k % words.length])
  d.push(k % 9 === 4 ? null : k === 5 ? NaN : k === 6 ? Infinity : k * 1.25 - 10)
  b.push(k % 5 === 2 ? null : k % 3 === 0)
  i64.push(BigInt(k) * 1000000000000n)
  u.push('unique text number ' + k + ' ' + 'x'.repeat(k))
}

function expected(cols) {
  const rows = []
  for (let k = 0; k < n; k++) rows.push(cols.map((c) => c.cell(k)))
  return { columns: cols.map((c) => c.name), rows }
}
const cellD = (k) => (d[k] === null || !Number.isFinite(d[k]) ? null : d[k])
const expectAll = expected([
  { name: 's', cell: (k) => s[k] },
  { name: 'd', cell: cellD },
  { name: 'b', cell: (k) => b[k] },
  { name: 'i', cell: () => null },
  { name: 'u', cell: (k) => u[k] },
])

function arrowTable() {
  return tableFromArrays({
    s: vectorFromArray(s, new Utf8()),
    d: vectorFromArray(d, new Float64()),
    b: vectorFromArray(b, new Bool()),
    i: vectorFromArray(i64, new Int64()),
    u: vectorFromArray(u, new Utf8()),
  })
}

function writeArrow(name, configure) {
  const wasmTable = pw.Table.fromIPCStream(tableToIPC(arrowTable(), 'stream'))
  let props = new pw.WriterPropertiesBuilder()
  props = configure(props)
  const bytes = pw.writeParquet(wasmTable, props.build())
  writeFileSync(join(out, name + '.parquet'), bytes)
  writeFileSync(join(out, name + '.json'), JSON.stringify(expectAll))
}

// Dictionary pages with a tiny dictionary limit (falls back to plain pages in
// the same chunk), data pages v1, SNAPPY, several row groups.
writeArrow('rust_dict_fallback_v1_snappy', (p) =>
  p.setCompression(pw.Compression.SNAPPY).setWriterVersion(pw.WriterVersion.V1).setDictionaryEnabled(true)
    .setDictionaryPageSizeLimit(64).setDataPageSizeLimit(64).setWriteBatchSize(8).setMaxRowGroupSize(16))
// Data pages v2, ZSTD, dictionary.
writeArrow('rust_v2_zstd', (p) =>
  p.setCompression(pw.Compression.ZSTD).setWriterVersion(pw.WriterVersion.V2).setDictionaryEnabled(true)
    .setDataPageSizeLimit(128).setWriteBatchSize(8).setMaxRowGroupSize(25))
// GZIP and BROTLI, plain values, v2 pages.
writeArrow('rust_v2_gzip_plain', (p) =>
  p.setCompression(pw.Compression.GZIP).setWriterVersion(pw.WriterVersion.V2).setDictionaryEnabled(false))
writeArrow('rust_v1_brotli', (p) =>
  p.setCompression(pw.Compression.BROTLI).setWriterVersion(pw.WriterVersion.V1))
// Delta encodings for texts and byte-stream split for floats.
writeArrow('rust_delta_split', (p) =>
  p.setCompression(pw.Compression.UNCOMPRESSED).setWriterVersion(pw.WriterVersion.V2).setDictionaryEnabled(false)
    .setColumnEncoding('s', pw.Encoding.DELTA_BYTE_ARRAY).setColumnEncoding('u', pw.Encoding.DELTA_LENGTH_BYTE_ARRAY)
    .setColumnEncoding('d', pw.Encoding.BYTE_STREAM_SPLIT).setDataPageSizeLimit(100).setWriteBatchSize(8))

// hyparquet-writer: its own dictionary choices, SNAPPY, row groups of 16 rows.
{
  const writer = new ByteWriter()
  parquetWrite({
    writer,
    columnData: [
      { name: 's', data: s, type: 'STRING' },
      { name: 'd', data: d, type: 'DOUBLE' },
      { name: 'b', data: b, type: 'BOOLEAN' },
      { name: 'i', data: i64, type: 'INT64' },
      { name: 'u', data: u, type: 'STRING' },
    ],
    rowGroupSize: 16,
  })
  writeFileSync(join(out, 'hyparquet_snappy_groups.parquet'), new Uint8Array(writer.getBuffer()))
  writeFileSync(join(out, 'hyparquet_snappy_groups.json'), JSON.stringify(expectAll))
}
console.log('fixtures written to ' + out)

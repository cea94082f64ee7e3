// Reads a Parquet file with two independent readers (hyparquet and the Rust
// parquet crate through parquet-wasm) and prints one JSON object:
// {"hyparquet": {"columns": [...], "rows": [[...], ...]}, "arrow": {...}}.
// BigInt values are printed as their decimal digits (strings).
import { readFileSync } from 'node:fs'
import { parquetMetadata, parquetReadObjects } from 'hyparquet'
import { compressors } from 'hyparquet-compressors'
import { tableFromIPC } from 'apache-arrow'
import * as pw from 'parquet-wasm/node'

const file = process.argv[2]
const bytes = readFileSync(file)
const buf = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)

function plain(v) {
  if (typeof v === 'bigint') return v.toString()
  if (typeof v === 'number' && !Number.isFinite(v)) return String(v)
  return v === undefined ? null : v
}

const meta = parquetMetadata(buf)
const columns = meta.schema.slice(1).map((s) => s.name)
const objects = await parquetReadObjects({ file: buf, compressors, rowFormat: 'array' })
const hyRows = objects.map((r) => (Array.isArray(r) ? r : Object.values(r)).map(plain))

const table = tableFromIPC(pw.readParquet(new Uint8Array(bytes)).intoIPCStream())
const arrowRows = []
for (let i = 0; i < table.numRows; i++) {
  arrowRows.push(table.schema.fields.map((f, j) => plain(table.getChildAt(j).get(i))))
}
process.stdout.write(JSON.stringify({
  hyparquet: { columns, rows: hyRows, row_groups: meta.row_groups.length },
  arrow: { columns: table.schema.fields.map((f) => f.name), types: table.schema.fields.map((f) => String(f.type)), rows: arrowRows },
}))

// Static export served by the window shell from the executable.
/** @type {import('next').NextConfig} */
const nextConfig = {
  output: "export",
  trailingSlash: true,
  images: { unoptimized: true },
  // A fixed id keeps two exports of the same sources byte-identical.
  generateBuildId: async () => "tavlin",
  // Lets tests build a second export aside without touching fend/out.
  distDir: process.env.TAVLIN_FEND_DIST || "out",
};
export default nextConfig;

#!/usr/bin/env bash
# The triangle stripper against meshoptimizer's vertex-cache order plus
# strips (meshopt_optimizeVertexCache + meshopt_stripify), one call a fresh
# process, on ordered and shuffled grids and spheres (zusg_geometry_bench's
# BM_StripOnce and BM_MeshoptStripOnce) in alternating pairs: a line a mesh
# (bench/fresh-pairs.sh) with the hash of our strips.
#   bench/strip-anchors.sh BENCH_BUILD_DIR [PAIRS]
# BENCH_BUILD_DIR is a Release build with -DVIRDANTEX_BENCH=ON. To compare
# the strips of two builds beyond these five meshes, run zusg_strip_outputs
# (thousands of random meshes, a line each) from each build and diff them.
set -euo pipefail

BUILD=$(cd "${1:?usage: strip-anchors.sh BENCH_BUILD_DIR [PAIRS]}" && pwd)
PAIRS=${2:-9}
BENCH=$(find "$BUILD" -type f -name zusg_geometry_bench -perm -u+x | head -n 1)
[ -n "$BENCH" ] || { echo "strip-anchors: zusg_geometry_bench not built in $BUILD" >&2; exit 2; }
HERE=$(dirname "$0")

echo "one call a fresh process, $PAIRS pairs, ours / meshoptimizer; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for mesh in grid_1M shuffled_grid_1M shuffled_grid_100k sphere_100k shuffled_sphere_100k; do
    "$HERE/fresh-pairs.sh" "$BENCH" "$PAIRS" "BM_StripOnce/$mesh" "BM_MeshoptStripOnce/$mesh" output_hash "$mesh"
done

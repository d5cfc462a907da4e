#!/bin/sh
# Runs the baseline and the x86-64-v3 voice fingerprints and fails when they differ; skips (77) on a
# CPU without AVX2 and FMA, where the second cannot run.
grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo || exit 77
baseline=$("$1") || exit 1
v3=$("$2") || exit 1
echo "baseline $baseline, x86-64-v3 $v3"
[ "$baseline" = "$v3" ]

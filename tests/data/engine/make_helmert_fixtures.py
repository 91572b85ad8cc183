#!/usr/bin/env python3
"""Writes the identical-point fixtures of the Helmert, outlier and
normalisation tests, with PROJ's cct as the only source of numbers.

20 source points on Bessel 1841 around 50 N, 8 E are carried to GRS 80 by
the position-vector Helmert transformation

    tx 598.1 m, ty 73.7 m, tz 418.2 m, rx 0.202", ry 0.045", rz -2.455",
    scale 6.7 ppm

(cct: cart on Bessel, helmert, inverse cart on GRS 80). Files:

  helm_src_geo.txt   format 4  name lon lat h   source, Bessel
  helm_src_xyz.txt   format 2  name X Y Z       the same points, geocentric
  helm_tgt_geo.txt   format 4  name lon lat h   target, GRS 80
  helm_tgt_utm.txt   format 20 name E N h       target as UTM zone 32, GRS 80
  outl_tgt_geo.txt   format 4                   target with two planted
                                                blunders: point 7 moved by
                                                +0.5 m in X, point 13 by
                                                -0.3 m in Y (geocentric)
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
HELMERT = ["+proj=helmert", "+x=598.1", "+y=73.7", "+z=418.2", "+rx=0.202", "+ry=0.045",
           "+rz=-2.455", "+s=6.7", "+convention=position_vector"]


def cct(args, rows, inverse=False):
    cmd = ["cct", "-d", "12"] + (["-I"] if inverse else []) + args
    text = "".join("%.12f %.12f %.12f 0\n" % tuple(r) for r in rows)
    out = subprocess.run(cmd, input=text, capture_output=True, text=True, check=True).stdout
    return [[float(v) for v in line.split()[:3]] for line in out.splitlines() if line.strip()]


def points():
    seed = 12345
    rows = []
    for _ in range(20):
        values = []
        for _ in range(3):
            seed = (seed * 1103515245 + 12345) % 2**31
            values.append(seed / 2**31)
        rows.append([8.0 + (values[0] - 0.5) * 0.9, 50.0 + (values[1] - 0.5) * 0.6,
                     round(100.0 + values[2] * 500.0, 3)])
    return rows


def write(name, rows, fmt):
    with open(os.path.join(HERE, name), "w", newline="") as f:
        for i, r in enumerate(rows, 1):
            f.write(("P%d " + fmt + "\n") % ((i,) + tuple(r)))


source = points()
source = [[round(r[0], 12), round(r[1], 12), r[2]] for r in source]
source_xyz = cct(["+proj=cart", "+ellps=bessel"], source)
target_xyz = cct(HELMERT, source_xyz)
target = cct(["+proj=cart", "+ellps=GRS80"], target_xyz, inverse=True)
target_utm = cct(["+proj=utm", "+zone=32", "+ellps=GRS80"], target)
target_utm = [[32000000.0 + r[0], r[1], t[2]] for r, t in zip(target_utm, target)]

blundered = [list(r) for r in target_xyz]
blundered[6][0] += 0.5
blundered[12][1] -= 0.3
outlier_target = cct(["+proj=cart", "+ellps=GRS80"], blundered, inverse=True)

write("helm_src_geo.txt", source, "%.12f %.12f %.3f")
write("helm_src_xyz.txt", source_xyz, "%.6f %.6f %.6f")
write("helm_tgt_geo.txt", target, "%.12f %.12f %.6f")
write("helm_tgt_utm.txt", target_utm, "%.6f %.6f %.6f")
write("outl_tgt_geo.txt", outlier_target, "%.12f %.12f %.6f")

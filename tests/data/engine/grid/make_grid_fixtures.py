#!/usr/bin/env python3
"""Makes the identical-point files of the grid tests.

helmert_src.txt  54 points on Bessel 1841 (format 3: longitude, latitude,
                 height), a jittered lattice over 8.0..9.0 E, 50.0..50.5 N.
helmert_tgt.txt  the same points carried to GRS 80 by PROJ's cct through a
                 seven-parameter Helmert transformation (position vector):
                 cart (Bessel) -> helmert -> inverse cart (GRS 80).

Every local estimate of a grid run on these points therefore recovers that
transformation, and every node's shift can be checked against the same cct
pipeline applied to the node.

Run from this folder: python3 make_grid_fixtures.py
"""
import math
import subprocess

PIPELINE = ["+proj=pipeline", "+step", "+proj=cart", "+ellps=bessel",
            "+step", "+proj=helmert", "+x=598.1", "+y=73.7", "+z=418.2",
            "+rx=0.202", "+ry=0.045", "+rz=-2.455", "+s=6.7",
            "+convention=position_vector",
            "+step", "+inv", "+proj=cart", "+ellps=GRS80"]

points = []
k = 0
for i in range(6):
    for j in range(9):
        lon = 8.0 + 0.125 * j + 0.013 * math.sin(1.7 * k)
        lat = 50.0 + 0.1 * i + 0.011 * math.cos(2.3 * k)
        h = 100.0 + 37.0 * (k % 11)
        points.append((lon, lat, h))
        k += 1

src = "".join("%.10f %.10f %.4f\n" % p for p in points)
out = subprocess.run(["cct", "-d", "10"] + PIPELINE,
                     input="".join("%.10f %.10f %.4f 0\n" % p for p in points),
                     capture_output=True, text=True, check=True).stdout
tgt = ""
for line in out.splitlines():
    f = line.split()
    tgt += "%s %s %.4f\n" % (f[0], f[1], float(f[2]))

open("helmert_src.txt", "w").write(src)
open("helmert_tgt.txt", "w").write(tgt)

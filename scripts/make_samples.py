#!/usr/bin/env python3
"""Makes the sample data of Lattisculpt in data/UserData/.

Writes a pair of identical-point files and the sample configuration that
names them:

  test1_source.txt  60 points on the Bessel 1841 ellipsoid
  test1_target.txt  the same points on the GRS 80 ellipsoid
  test1.vlx         the configuration loaded at the program's first start

Both point files are in coordinate format 4: point number, longitude and
latitude in decimal degrees (east and north positive), ellipsoidal height in
metres, separated by blanks, after one header line.

The target points come from the source points through a known seven-parameter
Helmert transformation (position-vector convention), computed by PROJ's cct,
plus a small smooth distortion of a few centimetres in latitude and longitude
that a single Helmert transformation cannot model and a grid can. The numbers
below are therefore known in advance for every check of the program's
results.

Run from anywhere: python3 scripts/make_samples.py [output folder]
The output is deterministic; the repository keeps the files it writes.
"""

import math
import random
import subprocess
import sys
from pathlib import Path

# Ellipsoids (semi-major axis a in metres, inverse flattening).
BESSEL_A, BESSEL_RF = 6377397.155, 299.1528128
GRS80_A, GRS80_RF = 6378137.0, 298.257222101

# The Helmert transformation from the source to the target system:
# translations in metres, rotations in arc seconds, scale in ppm,
# position-vector convention.
HELMERT = {
    "x": 598.1, "y": 73.7, "z": 418.2,
    "rx": 0.202, "ry": 0.045, "rz": -2.455,
    "s": 6.7,
}

# The region of the points: about 2 x 2 degrees in central Europe.
LON_MIN, LON_MAX = 9.0, 11.0
LAT_MIN, LAT_MAX = 48.5, 50.5
POINTS = 60
SEED = 5141  # any fixed number: the files must not change between runs

# The sample grid: whole meshes, limits exact in binary floating point,
# two meshes of margin around the points.
GRID = {"S_LAT": "48.25", "N_LAT": "50.75", "LAT_INC": "450",
        "W_LON": "8.75", "E_LON": "11.25", "LON_INC": "450"}

# Catalogue numbers of the two ellipsoids in the program's ellipsoid list.
ELL_BESSEL, ELL_GRS80 = 4, 10


def semi_minor(a, rf):
    return a * (1.0 - 1.0 / rf)


def distortion(lon, lat):
    """Smooth extra shift of the target points in metres (north, east).

    At most 3 cm north and 2.5 cm east; it varies over the region on a scale
    of a degree or two, so neighbouring points agree and a grid with meshes
    of a few minutes resolves it.
    """
    u = (lon - LON_MIN) / (LON_MAX - LON_MIN)
    v = (lat - LAT_MIN) / (LAT_MAX - LAT_MIN)
    north = 0.030 * math.sin(math.pi * u) * math.cos(0.5 * math.pi * v)
    east = 0.025 * math.sin(math.pi * v) * math.cos(math.pi * u)
    return north, east


def metres_to_degrees(north, east, lat):
    """Converts a small shift in metres at latitude lat on GRS 80 to degrees."""
    e2 = 1.0 / GRS80_RF * (2.0 - 1.0 / GRS80_RF)
    phi = math.radians(lat)
    w = math.sqrt(1.0 - e2 * math.sin(phi) ** 2)
    m = GRS80_A * (1.0 - e2) / w ** 3  # meridian radius of curvature
    n = GRS80_A / w                    # prime vertical radius of curvature
    return (math.degrees(east / (n * math.cos(phi))), math.degrees(north / m))


def source_points():
    """60 points scattered over the region: a jittered 8 x 8 net, four left out."""
    rng = random.Random(SEED)
    cells = 8
    leave_out = {(0, 7), (3, 4), (6, 1), (7, 6)}
    points = []
    for row in range(cells):
        for col in range(cells):
            if (row, col) in leave_out:
                continue
            lon = LON_MIN + (col + rng.uniform(0.1, 0.9)) * (LON_MAX - LON_MIN) / cells
            lat = LAT_MIN + (row + rng.uniform(0.1, 0.9)) * (LAT_MAX - LAT_MIN) / cells
            height = rng.uniform(120.0, 950.0)
            points.append((lon, lat, height))
    assert len(points) == POINTS
    return points


def helmert_with_cct(points):
    """Transforms (lon, lat, h) from Bessel 1841 to GRS 80 through PROJ's cct."""
    pipeline = [
        "+proj=pipeline",
        "+step", "+proj=cart", "+ellps=bessel",
        "+step", "+proj=helmert",
        *(f"+{k}={v}" for k, v in HELMERT.items()),
        "+convention=position_vector",
        "+step", "+inv", "+proj=cart", "+ellps=GRS80",
    ]
    text = "".join(f"{lon:.12f} {lat:.12f} {h:.6f} 0\n" for lon, lat, h in points)
    result = subprocess.run(["cct", "-d", "12", *pipeline], input=text,
                            capture_output=True, text=True, check=True)
    out = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) < 3:
            continue
        out.append(tuple(float(f) for f in fields[:3]))
    if len(out) != len(points):
        raise SystemExit(f"cct returned {len(out)} points for {len(points)}")
    return out


def write_points(path, names, points):
    lines = ["Point Longitude Latitude Height"]
    for name, (lon, lat, h) in zip(names, points):
        lines.append(f"{name} {lon:.9f} {lat:.9f} {h:.4f}")
    path.write_text("\n".join(lines) + "\n", encoding="ascii", newline="\n")


def axes_text(a, b):
    return f"{a:015.7f}{b:015.7f}"


def write_configuration(path):
    # The 33 settings pairs in the order the program writes them. Empty
    # folders take the default, the user data folder, where the point files
    # are found by their names.
    pairs = [
        ("ParaLesPfadQ", ""),
        ("ParaLesNamQ", "test1_source.txt"),
        ("ParaLesPfadZ", ""),
        ("ParaLesNamZ", "test1_target.txt"),
        ("ParaSchrPfadN", ""),
        ("ParaSchrNamN", ""),
        ("ParaEllQ", axes_text(BESSEL_A, semi_minor(BESSEL_A, BESSEL_RF))),
        ("ParaEllZ", axes_text(GRS80_A, semi_minor(GRS80_A, GRS80_RF))),
        ("ParaCombo", f"{4:04d}{ELL_BESSEL:04d}{4:04d}{ELL_GRS80:04d}"),
        ("ParaBezQ", "Sample points on Bessel 1841"),
        ("ParaBezZ", "Sample points on GRS 80"),
        ("ParaS_LAT", GRID["S_LAT"]),
        ("ParaN_LAT", GRID["N_LAT"]),
        ("ParaLAT_INC", GRID["LAT_INC"]),
        ("ParaW_LON", GRID["W_LON"]),
        ("ParaE_LON", GRID["E_LON"]),
        ("ParaLON_INC", GRID["LON_INC"]),
        ("ParaAusreis", "F"),
        ("ParaAusOhne", "F"),
        ("ParaModel", "TFF"),
        ("ParaQuality", "F"),
        ("ParaKlaffungen", "F"),
        ("ParaSystemF", "BESSEL"),
        ("ParaSystemT", "GRS80"),
        ("ParaSubName", "SAMPLE"),
        ("ParaKomma", "F"),
        ("ParaUeberLes", "1"),
        ("ParaSchrOrg", "F"),
        ("ParaSchrGeo", "F"),
        ("ParaSchrEll", "F"),
        ("ParaBinary", "T"),
        ("ParaNtv2Qual", "T"),
        ("ParaKom", "Sample: Bessel 1841 to GRS 80"),
    ]
    assert len(pairs) == 33 and all(len(k) <= 14 for k, _ in pairs)
    lines = ["Lattisculpt VLX"] + [f"{k:<20}{v}" for k, v in pairs]
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "data" / "UserData"
    out.mkdir(parents=True, exist_ok=True)

    source = source_points()
    names = [f"TP{i:03d}" for i in range(1, len(source) + 1)]
    target = []
    for (lon, lat, h) in helmert_with_cct(source):
        dlon, dlat = metres_to_degrees(*distortion(lon, lat), lat)
        target.append((lon + dlon, lat + dlat, h))

    write_points(out / "test1_source.txt", names, source)
    write_points(out / "test1_target.txt", names, target)
    write_configuration(out / "test1.vlx")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the point-file fixtures formats/fmtNN.txt, one per coordinate format.

Every file holds the same three points of its format class, laid out as the
format's columns, with the separators and quirks noted per file. The engine
tests type the expected names, line numbers and values by hand.
"""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "formats")

FILES = {
    # Cartesian X Y Z: blanks, LF.
    1: b"4072880.0666 536204.8331 4862980.5487\n-4072000.5 536000.25 4863000.75\n6378137 0 0\n",
    # Name X Y Z, TAB: names may hold blanks; CR LF.
    2: b"Point A\t4072880.0666\t536204.8331\t4862980.5487\r\n"
       b"Point B\t-4072000.5\t536000.25\t4863000.75\r\nPoint C\t6378137\t0\t0\r\n",
    # lon;lat;h with a header line; CR alone ends lines.
    3: b"lon;lat;h\r7.5;50.25;100.5\r-8.125;-49.75;0.0\r170.0;10.5;-5.25\r",
    # Name,lon,lat,h: comma-separated.
    4: b"P1,7.5,50.25,100.5\nP2,-8.125,-49.75,0.0\nP3,170.0,10.5,-5.25\n",
    # lat lon h: byte-order mark, empty and blank lines between the points.
    5: b"\xef\xbb\xbf50.25 7.5 100.5\n\n   \n-49.75 -8.125 0.0\n\t\n10.5 170.0 -5.25\n",
    # Name lat lon h, blank-separated.
    6: b"P1 50.25 7.5 100.5\nA7 -49.75 -8.125 0.0\nX 10.5 170.0 -5.25\n",
    # lon lat, TAB; a third number is ignored.
    7: b"7.5\t50.25\t999\n-8.125\t-49.75\n170.0\t10.5\t1\t2\n",
    # Name;lon;lat with decimal comma (read with the decimal-comma option).
    8: b"Nr;lon;lat\nP1;7,5;50,25\nP7\nP2;-8,125;-49,75\nP3;170,0;10,5\n",
    # lat lon: two lines passed over, the first with a byte-order mark.
    9: b"\xef\xbb\xbfSurvey 2024 points\n1 2\n50.25 7.5\n-49.75 -8.125\n10.5 170.0\n",
    # Name;lat;lon: long names are shortened.
    10: b"Station-North-12;50.25;7.5\nStation-South-7;-49.75;-8.125\nS3;10.5;170.0\n",
    # Packed DMS lon lat h, blanks.
    11: b"73015.25 501530.5 100.5\n-80730 -494500 0\n1700000 103000 -5.25\n",
    # Name lon lat h in DMS, TAB.
    12: b"D1\t73015.25\t501530.5\t100.5\nD2\t-80730\t-494500\t0\nD3\t1700000\t103000\t-5.25\n",
    # lat;lon;h in DMS.
    13: b"501530.5;73015.25;100.5\n-494500;-80730;0\n103000;1700000;-5.25\n",
    # Name,lat,lon,h in DMS.
    14: b"D1,501530.5,73015.25,100.5\nD2,-494500,-80730,0\nD3,103000,1700000,-5.25\n",
    # lon lat in DMS, blanks, trailing extra numbers.
    15: b"73015.25 501530.5 100.5 7\n-80730 -494500\n1700000 103000 1 2 3\n",
    # Name lon lat in DMS, blanks.
    16: b"D1 73015.25 501530.5\nD2 -80730 -494500\nD3 1700000 103000\n",
    # lat lon in DMS, CR LF.
    17: b"501530.5 73015.25\r\n-494500 -80730\r\n103000 1700000\r\n",
    # Name lat lon in DMS, TAB.
    18: b"D1\t501530.5\t73015.25\r\nD2\t-494500\t-80730\r\nD3\t103000\t1700000\r\n",
    # UTM north E N h; the second point lies in zone 60.
    19: b"32500000 5540000 120\n60500000.5 5000000 0\n33450000.25 5400000.75 5\n",
    # Name;E;N;h.
    20: b"U1;32500000;5540000;120\nU2;60500000.5;5000000;0\nU3;33450000.25;5400000.75;5\n",
    # E N, blanks, a header line.
    21: b"Easting Northing\n32500000 5540000\n60500000.5 5000000\n33450000.25 5400000.75\n",
    # Name E N, TAB.
    22: b"U1\t32500000\t5540000\nU2\t60500000.5\t5000000\nU3\t33450000.25\t5400000.75\n",
    # UTM south E N h, blanks.
    23: b"33500000 4000000 120\n60700000 6000000 0\n19250000.5 7500000 5\n",
    # Name,E,N,h.
    24: b"S1,33500000,4000000,120\nS2,60700000,6000000,0\nS3,19250000.5,7500000,5\n",
    # E;N with decimal comma (read with the decimal-comma option).
    25: b"33500000,0;4000000,0\n60700000;6000000\n19250000,5;7500000\n",
    # Name E N, blanks.
    26: b"S1 33500000 4000000\nS2 60700000 6000000\nS3 19250000.5 7500000\n",
}

os.makedirs(HERE, exist_ok=True)
for number, data in FILES.items():
    with open(os.path.join(HERE, "fmt%02d.txt" % number), "wb") as f:
        f.write(data)

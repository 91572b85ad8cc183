// RunInputs: what the normalisation of the identical points reads.
//
// The points an analysis keeps serve a later grid run only while that run
// would read the same: the same two files, unchanged on disk, with the same
// formats, ellipsoids, lines passed over, decimal comma and outlier options.
// The analysis records its inputs before it reads the files; the run
// compares that record with its own inputs before it takes the cached
// points, and reads the files anew on any difference.
//
// A file is told unchanged by its stamp (lsx::FileStamp): the same file,
// size, modification and change time. A file rewritten in place, even with
// its old modification time put back, or replaced by a copy renamed into
// its name, whatever time the copy carries, gets another stamp; a file
// removed or replaced by something that is no file gets no stamp. The
// stamp is taken before the file is read, so that a write during the read
// leaves a stamp that no longer matches.
//   The stamp is the first test, which costs nothing; a volume that keeps
// less than it asks for (FAT and exFAT: no change time, modification times
// in coarse steps, a file number that may stay with the name) lets a rewrite
// keep it. So an unchanged stamp is followed by the second test: the file
// is read once more and its digest compared with the digest of the bytes
// the points were read from (PointFileDigests), taken as they were read.
//
// This header includes no Qt.
#pragma once

#include <optional>
#include <string>

#include "engine/geofunc.h"
#include "lib/digest.h"
#include "lib/filedir.h"

// The inputs of the normalisation as the form and the files hold them now.
// Two descriptions compare equal when a normalisation would read the same
// points from either: every field is compared as it stands (a text typed
// differently reads as a difference; the points are then only read again).
struct RunInputs {
    // The point files: the names the run reads and the form's fields
    // showing them (a blank field refuses the run).
    std::string sourceFile, targetFile;
    std::string sourceField, targetField;
    lsx::FileStamp sourceStamp, targetStamp;
    // The formats selected (items of COMFORMQ / COMFORMZ).
    int sourceFormat = 0, targetFormat = 0;
    // The ellipsoids selected (items of COMELLQ / COMELLZ), their axes {a, b}
    // [m] in the engine's tables ({0, 0} for an item outside them) and
    // whether the engine holds them valid.
    int sourceEllipsoid = 0, targetEllipsoid = 0;
    EllipsoidAxes sourceAxes{0.0, 0.0}, targetAxes{0.0, 0.0};
    bool sourceAxesValid = false, targetAxesValid = false;
    // The lines to pass over at the start of each file, as typed.
    std::string skipLines;
    bool decimalComma = false;
    // The outlier test and the removal of the outliers found.
    bool outlierTest = false, outlierRemoval = false;

    friend bool operator==(const RunInputs&, const RunInputs&) = default;
};

// The digests of the bytes the two point files held (lsx::Digest): as the
// points were read, or as the files are now. Empty for a file that was not
// read to its end (it could not be opened or read).
struct PointFileDigests {
    std::optional<lsx::Digest> source, target;

    friend bool operator==(const PointFileDigests&, const PointFileDigests&) = default;
};

// No by-name call here: names kept in a table for another file, and
// literals shaped like names that name something else (NOT_CONTROLS).
const char* kShown[][2] = {{"MASHLON", "GRID_1"}, {"FLATTENING", "MASHLAT"}};

// No control by name here: capital literals are no names.
const char* kRecords[] = {"NUM_OREC", "GS_TYPE"};

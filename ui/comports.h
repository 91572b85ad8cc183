// The names "COM1" ... "COM256" of the serial ports, mapped to device files.
//
// The table is, in this order of precedence:
//  1. the environment variable LSX_COMPORTS,
//  2. the key "ComPorts" of section "Config" in the user's INI file
//     (gcPfadDaten + "lattisculpt.ini"),
//  3. by default COMn = the n-th device of /dev/ttyS*, /dev/ttyUSB* and
//     /dev/ttyACM*, each group sorted by its number, in that group order.
// An explicit table is a list of "COMn=device" entries separated by ";"
// ("COM1=/dev/ttyUSB0;COM7=/dev/pts/3"); it replaces the default table
// entirely. Entries that do not parse are ignored.
#pragma once

#include <map>
#include <string>

// The device file of port number n (1..256); "" when the table has none.
std::string comPortDevice(int n);

// The table in use (number -> device).
std::map<int, std::string> comPortTable();

// Parses an explicit table (see above).
std::map<int, std::string> parseComPortTable(const std::string& text);

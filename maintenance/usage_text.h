// The maintenance tool's usage text.
#ifndef MAINTENANCE_USAGE_TEXT_H
#define MAINTENANCE_USAGE_TEXT_H

// Writes the usage text straight to standard output, whatever the console setting.
void PrintUsage();

#endif

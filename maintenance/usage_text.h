// The usage text the tool prints for HELP, /h, a word it does not know and every other usage error.
#ifndef MAINTENANCE_USAGE_TEXT_H
#define MAINTENANCE_USAGE_TEXT_H

// Writes the usage text straight to standard output, whatever the console setting: a command line
// the tool cannot run says so even in a silent run.
void PrintUsage();

#endif

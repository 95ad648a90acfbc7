// The usage text the tool prints for HELP, /h, a word it does not know and every other usage error.
#ifndef MAINTENANCE_USAGE_TEXT_H
#define MAINTENANCE_USAGE_TEXT_H

// To stdout whatever the console setting: a command line the tool cannot run says so even when silent.
void PrintUsage();

#endif

// The maintenance tool's main function, apart from the process entry so that tests can run it.
#ifndef MAINTENANCE_VELBRIN_MAIN_H
#define MAINTENANCE_VELBRIN_MAIN_H

// Runs the tool over its command-line words, left to right, and returns the exit code: 1 after a
// usage error (a word that is none of the tool's own among them), a failed removal or a log line that
// could not be written, else 0. The words reached are lowered in place.
int VelbrinMain(int argc, char* argv[]);

#endif

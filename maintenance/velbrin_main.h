// The maintenance tool's main function, apart from the process entry so that tests can run it.
#ifndef MAINTENANCE_VELBRIN_MAIN_H
#define MAINTENANCE_VELBRIN_MAIN_H

// The tool's exit codes.
enum [[nodiscard]] VelbrinExitCode { kVelbrinExitSuccess = 0, kVelbrinExitFailure = 1 };

// Runs the tool over its command-line words, left to right, and returns the exit code: failure after
// a usage error (a word that is none of the tool's own among them), a failed removal or a log line
// that could not be written, else success. The words reached are lowered in place.
[[nodiscard]] VelbrinExitCode VelbrinMain(int argc, char* argv[]);

#endif

// The maintenance tool's main function, apart from the process entry so that tests can run it.
#ifndef MAINTENANCE_VELBRIN_MAIN_H
#define MAINTENANCE_VELBRIN_MAIN_H

// The tool's exit codes.
// clang-format 14 misreads an attribute on an enum.
// clang-format off
enum [[nodiscard]] VelbrinExitCode { kVelbrinExitSuccess = 0, kVelbrinExitFailure = 1 };
// clang-format on

// Runs the words left to right, lowering those it reaches in place. Failure after a usage error (a
// word not the tool's own), a failed removal or a lost log line; else success.
[[nodiscard]] VelbrinExitCode VelbrinMain(int argc, char* argv[]);

#endif

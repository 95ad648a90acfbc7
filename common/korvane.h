// The patch's names and the product's keys, as literals so that messages and paths read whole where used.
#ifndef COMMON_KORVANE_H
#define COMMON_KORVANE_H

// The qxFix that the installer installs, and the only product version it applies to.
#define PATCH_VERSION "4.22.00pf2"
#define PATCH_NAME "kvn" PATCH_VERSION
#define PRODUCT_VERSION "4.22"
// The caption of the installer's dialogs about its run.
#define PATCH_CAPTION PATCH_NAME " QX Critical Fix (qxFix)"

// Registry keys below HKEY_LOCAL_MACHINE, in the programs' own (32-bit) view.
#define PRODUCT_KEY "SOFTWARE\\Zentrik\\Korvane\\CurrentVersion"        // values Root and Version
#define PRODUCT_ROLE_KEY "SOFTWARE\\Lumeris\\Korvane\\CurrentVersion"   // values Server and Agent
#define PATCHES_NODE "SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\" // a key per installed qxFix

#endif

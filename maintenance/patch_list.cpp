#include "maintenance/patch_list.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Doubled at each growth, so that n records are moved only about log2(n) times.
enum { kFirstCapacity = 8 };

void InitPatchList(PatchList* list)
{
    list->records = nullptr;
    list->count = 0;
    list->capacity = 0;
}

// False, the list unchanged, when the doubled size overflows an int or a size_t, or realloc fails.
[[nodiscard]] static bool GrowPatchList(PatchList* list)
{
    if (list->capacity > INT_MAX / 2) return false;
    int capacity = list->capacity == 0 ? kFirstCapacity : list->capacity * 2;
    if (static_cast<size_t>(capacity) > SIZE_MAX / sizeof *list->records) return false;
    void* grown = realloc(list->records, static_cast<size_t>(capacity) * sizeof *list->records);
    if (grown == nullptr) return false; // realloc keeps the old storage when it fails
    list->records = static_cast<PatchRecord*>(grown);
    list->capacity = capacity;
    return true;
}

PatchRecord* AddPatchRecord(PatchList* list)
{
    if (list->count == list->capacity && !GrowPatchList(list)) return nullptr;
    PatchRecord* record = &list->records[list->count];
    memset(record, 0, sizeof *record);
    ++list->count;
    return record;
}

void ClearPatchList(PatchList* list) { list->count = 0; }

void FreePatchList(PatchList* list)
{
    free(list->records);
    InitPatchList(list);
}

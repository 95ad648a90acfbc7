// Reads a program's manifest back out of the built executable, for the end-to-end tests, in the two
// ways Windows does:
//     manifest_driver <program.exe> <copy file>
// writes the raw RT_MANIFEST resource 1 to <copy file> and prints, one per line,
//     ids=<the RT_MANIFEST resource ids, comma-separated>
//     level=<run level the loader read> uiaccess=<0|1>        (1 as invoker, 3 administrator)
//     os={guid}                                               (one line per supportedOS entry)
// and exits with 0, or prints "error=<what> <code>" and exits with 1.
#include <windows.h>

#include <stdio.h>
#include <string.h>

static int Fail(const char* what)
{
    printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

static BOOL CALLBACK AddId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids)
{
    char* list = reinterpret_cast<char*>(ids);
    char id[32];
    if (IS_INTRESOURCE(name))
        snprintf(id, sizeof id, "%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    else
        snprintf(id, sizeof id, "%s", name);
    if (list[0]) strncat(list, ",", 255 - strlen(list));
    strncat(list, id, 255 - strlen(list));
    return TRUE;
}

// The resource as it is stored: what a reader of the file sees.
static int CopyResource(const char* program, const char* copyFile)
{
    HMODULE module = LoadLibraryExA(program, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return Fail("LoadLibraryEx");
    char ids[256] = "";
    EnumResourceNamesA(module, MAKEINTRESOURCEA(24), AddId, reinterpret_cast<LONG_PTR>(ids));
    printf("ids=%s\n", ids);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = resource ? LoadResource(module, resource) : NULL;
    const void* bytes = loaded ? LockResource(loaded) : NULL;
    int result = 0;
    if (!bytes) {
        result = Fail("FindResource");
    } else {
        FILE* file = fopen(copyFile, "wb");
        if (!file || fwrite(bytes, 1, SizeofResource(module, resource), file) != SizeofResource(module, resource))
            result = Fail("fopen");
        if (file) fclose(file);
    }
    FreeLibrary(module);
    return result;
}

// The manifest as the loader reads it: an activation context made from the resource, asked for the
// run level and the supported operating systems.
static int ReadActivationContext(const char* program)
{
    ACTCTXA context;
    memset(&context, 0, sizeof context);
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = program;
    context.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE handle = CreateActCtxA(&context);
    if (handle == INVALID_HANDLE_VALUE) return Fail("CreateActCtx");

    int result = 0;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    SIZE_T size = 0;
    if (QueryActCtxW(0, handle, NULL, RunlevelInformationInActivationContext, &level, sizeof level, &size))
        printf("level=%d uiaccess=%lu\n", static_cast<int>(level.RunLevel), level.UiAccess);
    else
        result = Fail("QueryActCtx run level");

    // Newer Windows headers add a 64-bit MaxVersionTested to each element; the element size is read
    // from what the call returns, so that either layout is understood.
    union {
        DWORD count;
        unsigned char bytes[4096];
    } compatibility;
    if (QueryActCtxW(0, handle, NULL, CompatibilityInformationInActivationContext, &compatibility, sizeof compatibility,
                     &size)) {
        DWORD count = compatibility.count;
        SIZE_T offset = 4, stride = sizeof(COMPATIBILITY_CONTEXT_ELEMENT);
        if (count > 0 && size == 8 + count * 32) offset = 8, stride = 32;
        for (DWORD i = 0; i < count && offset + (i + 1) * stride <= size; ++i) {
            COMPATIBILITY_CONTEXT_ELEMENT element;
            memcpy(&element, compatibility.bytes + offset + i * stride, sizeof element);
            if (element.Type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
            const GUID& g = element.Id;
            printf("os={%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}\n", g.Data1, g.Data2, g.Data3, g.Data4[0],
                   g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        }
    } else {
        result = Fail("QueryActCtx compatibility");
    }
    ReleaseActCtx(handle);
    return result;
}

int main(int argc, char* argv[])
{
    if (argc != 3) {
        printf("usage: manifest_driver <program.exe> <copy file>\n");
        return 2;
    }
    int copied = CopyResource(argv[1], argv[2]);
    int read = ReadActivationContext(argv[1]);
    return copied || read;
}

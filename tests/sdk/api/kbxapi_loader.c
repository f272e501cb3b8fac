/* Loads the printer API library at run time, as a program that picks it up by path does, asks it for the
 * port names when told to, and returns from main without unloading it: the library's teardown then runs at
 * the process's exit. */

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef unsigned short wide_char;

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: kbxapi_loader LIBRARY [ports]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    if (argc > 2 && strcmp(argv[2], "ports") == 0) {
        wide_char* (*list)(void) = (wide_char * (*)(void)) dlsym(library, "KbxVqApi_GetPortNameListEx");
        void (*release)(wide_char*) = (void (*)(wide_char*))dlsym(library, "KbxVqApi_FreePortNameList");
        if (list == NULL || release == NULL)
            return 4;
        release(list());
    }
    return 0;
}

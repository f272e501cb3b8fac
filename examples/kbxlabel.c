/* kbxlabel: an example of the printer API library in C. It prints a label file designed with the label
 * design application, optionally with some of its texts and barcodes replaced by object id.
 *
 *   kbxlabel --printer "Kabrix Emulator" shipping.kx --text 3 "Ms J. Doe" --barcode 5 "4912345678904"
 */
#include "KbxVqApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef KBX_PROJECT_VERSION
#define KBX_PROJECT_VERSION "0"
#endif

static void usage(FILE* to) {
    fputs(
        "usage: kbxlabel (--port NAME | --printer NAME) FILE.kx [--text ID TEXT]... [--barcode ID DATA]...\n"
        "                [--copies N]\n"
        "       kbxlabel --help | --version\n"
        "Prints a label file (.kx), with the texts and barcode data of the objects ID replaced.\n"
        "  --port NAME     a printer port (IP_..., USB001, COM1)\n"
        "  --printer NAME  a printer of the series by its name\n"
        "  --copies N      prints the label N times (1 to 999)\n",
        to);
}

/* Returns 1, so a caller can write return fail(...) and get the exit status in one step. It only
   prints: once the printer is open, the caller must close it first. Bad arguments exit with 2
   instead. */
static int fail(const char* what, int code) {
    fprintf(stderr, "kbxlabel: %s failed (%d)\n", what, code);
    return 1;
}

/* A whole decimal number in [low, high], else -1. */
static long number(const char* text, long low, long high) {
    /* strtol leaves end at the first character it did not use, so "12x" stops at x and is refused.
       The *text test is for "", where end also points at a terminator. Since -1 means failure, low
       must not be negative. */
    char* end = NULL;
    const long v = strtol(text, &end, 10);
    return (*text && !*end && v >= low && v <= high) ? v : -1;
}

int main(int argc, char** argv) {
    const char* port = NULL;
    const char* printer = NULL;
    const char* file = NULL;
    long copies = 1;
    /* Replacements are applied after the file is selected: remember where they are. */
    int firstReplacement = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("kbxlabel %s\n", KBX_PROJECT_VERSION);
            return 0;
        }
        /* An option that comes last without its value fails the i + 1 test, and its leading '-'
           keeps it from being taken as the file, so it ends in the usage error. */
        if (i + 1 < argc && strcmp(argv[i], "--port") == 0) {
            port = argv[++i];
        } else if (i + 1 < argc && strcmp(argv[i], "--printer") == 0) {
            printer = argv[++i];
        } else if (i + 1 < argc && strcmp(argv[i], "--copies") == 0) {
            copies = number(argv[++i], 1, 999);
            if (copies < 0) {
                usage(stderr);
                return 2;
            }
        } else if (i + 2 < argc && (strcmp(argv[i], "--text") == 0 || strcmp(argv[i], "--barcode") == 0)) {
            /* Checking the ID before the printer is opened means a bad one prints nothing. It also
               lets the later pass cast the number to int32_t unchecked. */
            if (number(argv[i + 1], 0, 0x7FFFFFFF) < 0) {
                usage(stderr);
                return 2;
            }
            /* 0 can stand for "none" because options start at argv[1]. */
            if (!firstReplacement)
                firstReplacement = i;
            /* Steps over ID and value, so a replacement text such as "--help" or "-5" is not read
               as an option. */
            i += 2;
        } else if (argv[i][0] != '-' && !file) {
            file = argv[i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    /* The two null tests are equal when both or neither of port and printer were given; exactly
       one is required. */
    if ((port == NULL) == (printer == NULL) || !file) {
        usage(stderr);
        return 2;
    }

    /* The first argument tells how the second is read: 1 for a port, 2 for a printer name. A
       negative result is an error code, not a handle. */
    const int handle = port ? OpenMonPrinterA(1, port) : OpenMonPrinterA(2, printer);
    if (handle < 0)
        return fail("open", handle);
    int result = SelectKabrixFileA(handle, file);
    if (result != 0) {
        CloseMonPrinter(handle);
        return fail("selecting the label file", result);
    }
    /* Replacements are applied in command-line order, so the first pass's argument checks must
       stay in step with the argv[i + 1] and argv[i + 2] read here. */
    for (int i = firstReplacement; firstReplacement && i < argc && result == 0; ++i) {
        const int text = strcmp(argv[i], "--text") == 0;
        if (!text && strcmp(argv[i], "--barcode") != 0)
            continue;
        const int32_t id = (int32_t)number(argv[i + 1], 0, 0x7FFFFFFF);
        result = text ? ReplaceKabrixTextDataA(handle, id, argv[i + 2])
                      : ReplaceKabrixBarcodeDataA(handle, id, argv[i + 2]);
        if (result != 0) {
            CloseMonPrinter(handle);
            return fail(text ? "replacing a text" : "replacing barcode data", result);
        }
        i += 2;
    }
    /* The first failure ends the run: with --copies 3 and an error on the second call, the third
       is not made. */
    for (long n = 0; n < copies && result == 0; ++n)
        result = PrintKabrixImageData(handle, 30000, 0);
    /* The printer is closed even after a failed print, and the print error is then reported ahead
       of any close error. */
    const int closed = CloseMonPrinter(handle);
    if (result != 0)
        return fail("printing", result);
    if (closed != 0)
        return fail("close", closed);
    return 0;
}

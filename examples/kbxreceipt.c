/* kbxreceipt: an example of the printer API library in C. It prints a short receipt, a logo image above
 * and a QR code below the lines, on a printer of the series or straight to a port.
 *
 *   kbxreceipt --port IP_192.168.0.20 --logo shop.bmp --qr "https://example.invalid/r/1042"
 */
#include "KbxVqApi.h"

#include <stdio.h>
#include <string.h>

#ifndef KBX_PROJECT_VERSION
#define KBX_PROJECT_VERSION "0"
#endif

static void usage(FILE* to) {
    fputs("usage: kbxreceipt (--port NAME | --printer NAME) [--logo FILE.bmp] [--qr TEXT]\n"
          "       kbxreceipt --help | --version\n"
          "Prints a receipt: the logo image, the receipt lines and a QR code of TEXT.\n"
          "  --port NAME     a printer port (IP_..., USB001, COM1)\n"
          "  --printer NAME  a printer of the series by its name\n",
          to);
}

/* Plain bytes to the printer; no reply is read. */
static int send(int handle, const char* bytes, size_t length) {
    return DirectIOEx(handle, (uint32_t)length, bytes, NULL, NULL, 5000, 1, 0);
}

static int fail(const char* what, int code) {
    fprintf(stderr, "kbxreceipt: %s failed (%d)\n", what, code);
    return 1;
}

int main(int argc, char** argv) {
    const char* port = NULL;
    const char* printer = NULL;
    const char* logo = NULL;
    const char* qr = "KBX RECEIPT 0001";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("kbxreceipt %s\n", KBX_PROJECT_VERSION);
            return 0;
        }
        if (i + 1 < argc && strcmp(argv[i], "--port") == 0)
            port = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--printer") == 0)
            printer = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--logo") == 0)
            logo = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--qr") == 0)
            qr = argv[++i];
        else {
            usage(stderr);
            return 2;
        }
    }
    if ((port == NULL) == (printer == NULL)) {
        usage(stderr);
        return 2;
    }

    const int handle = port ? OpenMonPrinterA(1, port) : OpenMonPrinterA(2, printer);
    /* The library does not serve a printer another computer shares; the spooler prints to it. */
    if (handle == KBXVQAPI_NOT_SUPPORTED && printer)
        fputs("kbxreceipt: printers shared by another computer are reached through the spooler only\n",
              stderr);
    if (handle < 0)
        return fail("open", handle);

    static const char start[] = "\x1b@";
    static const char lines[] = "\n"
                                "  Kabrix Coffee House\n"
                                "  Latte            3.40\n"
                                "  Croissant        2.10\n"
                                "  ---------------------\n"
                                "  Total            5.50\n"
                                "\n";
    /* The QR code is centred on the paper; the receipt ends fed on and cut (GS V 65 0). */
    static const char centre[] = "\x1b" "a\x01";
    static const char left[] = "\x1b" "a\x00";
    static const char end[] = "\n\n\n\x1dV\x41\x00";
    int result = send(handle, start, sizeof start - 1);
    if (result == 0 && logo)
        result = KbxVqApi_PrintFileDataA(handle, logo, 0, 0);
    if (result == 0)
        result = send(handle, lines, sizeof lines - 1);
    /* QR Code model 2, module size 4, error correction M. */
    if (result == 0)
        result = send(handle, centre, sizeof centre - 1);
    if (result == 0)
        result = KbxVqApi_Print2Dcode(handle, 0, qr, (uint32_t)strlen(qr), 2, 4, 0, 0, 0, 1, 0);
    if (result == 0)
        result = send(handle, left, sizeof left - 1);
    if (result == 0)
        result = send(handle, end, sizeof end - 1);
    const int closed = CloseMonPrinter(handle);
    if (result != 0)
        return fail("printing", result);
    if (closed != 0)
        return fail("close", closed);
    return 0;
}

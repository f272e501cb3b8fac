#pragma once
// QR Code with zint's automatic mask, the mask chosen here. zint 2.11 scores all eight masks module by
// module, which is nine tenths of a short symbol's encoding; this encodes once with a fixed mask, takes the
// mask off the data modules again (the function patterns follow from the version), scores the eight masks
// with zint 2.11's own penalty rules (qr.c, qr_evaluate: runs, 2 x 2 blocks, 1:1:3:1:1 patterns with four
// light modules on either side, the dark share; each mask scored with its own format information and the
// version information in place; the first of the lowest penalties wins), a row or a column of modules a
// machine word, and puts the chosen mask and its format information into the symbol. The symbol is zint's
// own, module for module. A mask asked for, structured append, another symbology or another zint than 2.11.1
// go to zint.

#include <zint.h>

#pragma GCC visibility push(default)
namespace platform {

// ZBarcode_Encode(z, data, length) for any record: a QR Code that qrMaskChosenHere() takes gets the mask
// chosen here, everything else goes to zint as it is. The result is ZBarcode_Encode's.
int encodeQrCode(zint_symbol* z, const unsigned char* data, int length);

// True where encodeQrCode chooses the mask itself: a BARCODE_QRCODE record without a mask of its own,
// structured append or debug output, and zint 2.11.1 loaded.
bool qrMaskChosenHere(const zint_symbol* z);

// The penalties zint 2.11 gives the eight masks of a QR Code symbol that zint encoded with a fixed mask (in
// z's module rows), and the mask it would choose; -1 where z does not hold a QR Code symbol read here.
int qrMaskPenalties(const zint_symbol* z, int penalties[8]);

} // namespace platform
#pragma GCC visibility pop

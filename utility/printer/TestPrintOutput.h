#pragma once
// A test-print list turned into printer bytes and sent through the device interface's spool buffer as one
// write: hex digit pairs become bytes, quoted parts the bytes of their characters in the printer's code
// page, and the length fields of the two-dimensional codes count bytes rather than characters.

#include <cstdint>
#include <string>
#include <vector>

class CCmdListFunc;
class CDevInterface;

// The Windows code page of a printer character code table, -1 when it has none.
int CodeTableToCodePage(int codeTable);

// The bytes of one command text (barcodeKind: the barcode kind of a barcode command, else -1). 0, 102 or
// 105 (the code page cannot convert the text).
int Convert_TestPrintCmd(const std::u16string& cmdStr, int barcodeKind, std::uint32_t codePage,
                         std::vector<std::uint8_t>& out);

// Every command of the list in one spooled write; 0 or the first failure's code (nothing is written then).
int Print_TestPrintList(CDevInterface& device, const CCmdListFunc& list, std::uint32_t codePage);

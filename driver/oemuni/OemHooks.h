#pragma once
// The 29 drawing calls the plug-in hooks in front of the core's own: each records what the page needs and
// calls on to the core's implementation kept in the device context's COemPDEV.

#include "platform/printdriver/EngineObjects.h"

namespace oemuni {

// The hook table handed to the core (29 entries).
const DRVFN* hookTable();
ULONG hookCount();

BOOL OEMBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rclTrg,
               POINTL* ptlSrc, POINTL* ptlMask, BRUSHOBJ* pbo, POINTL* ptlBrush, ROP4 rop4);

// The private escapes that read and replace the device context's private device mode.
inline constexpr ULONG EscapeGetPrivateSettings = 0x20000;
inline constexpr ULONG EscapeSetPrivateSettings = 0x20001;

} // namespace oemuni

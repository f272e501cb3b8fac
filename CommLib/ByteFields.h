#pragma once
// Little-endian fields of the fixed-size records this library stores (device mode, port records): the
// platform's bounds-checked helpers. Offsets are checked by the callers' static layout.

#include "platform/win32/ByteOrder.h"

namespace commlib {

using platform::getI16;
using platform::getI32;
using platform::getU16;
using platform::getU32;
using platform::getU8;
using platform::putI16;
using platform::putI32;
using platform::putU16;
using platform::putU32;
using platform::putU8;

} // namespace commlib

#pragma once
// The printer line of the current series as the design application sees it; it adds nothing to the binding.

#include "CKbxVqApiDll.h"

class CKbxCommPrinterDriver : public CKbxVqApiDll {
public:
    using CKbxVqApiDll::CKbxVqApiDll;
};

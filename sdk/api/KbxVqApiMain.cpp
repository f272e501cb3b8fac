// Loading and unloading of the shared library, and its ordinal table.

#include "DisplayTransaction.h"
#include "KbxVqApi.h"
#include "SdkEntryPoints.h"
#include "Session.h"
#include "StatusBack.h"

#include "CommLib/Log.h"

#include "platform/module/OrdinalTable.h"

namespace {

// The library works only with the SDK library bound; without it every device export fails with the error
// logged here (a shared object cannot refuse its own loading).
__attribute__((constructor)) void attach() {
    SetLogModule(LOG_MODULE_SDK_API);
    BindSdkLibrary();
}

// An application may load and unload the library many times: its log objects go with it.
__attribute__((destructor)) void detach() {
    CloseAllStatusRecords();
    ReleaseSdkBinding();
    FreeStatusRecordTable();
    FreeSessionTableIfEmpty();
    ReleaseApiLog();
    ReleaseProgramLog();
}

} // namespace

KBX_ORDINAL_TABLE(
    {31, KBX_ORDINAL_PROC(KbxVqApi_DirectInput)}, {160, KBX_ORDINAL_PROC(KbxVqApi_RegisterLogoA)},
    {161, KBX_ORDINAL_PROC(KbxVqApi_RegisterLogoW)}, {162, KBX_ORDINAL_PROC(KbxVqApi_PrintBarcode)},
    {163, KBX_ORDINAL_PROC(KbxVqApi_Print2Dcode)}, {164, KBX_ORDINAL_PROC(KbxVqApi_PrintFileDataA)},
    {165, KBX_ORDINAL_PROC(KbxVqApi_PrintFileDataW)}, {40, KBX_ORDINAL_PROC(KbxVqApi_SetLogFolderName)},
    {41, KBX_ORDINAL_PROC(KbxVqApi_SetLogModuleType)}, {42, KBX_ORDINAL_PROC(KbxVqApi_SetLogSettings)},
    {43, KBX_ORDINAL_PROC(KbxVqApi_GetLogRootFolder)}, {44, KBX_ORDINAL_PROC(KbxVqApi_OutputLog)},
    {45, KBX_ORDINAL_PROC(KbxVqApi_OutputLogDump)}, {50, KBX_ORDINAL_PROC(KbxVqApi_GetPortNameListEx)},
    {51, KBX_ORDINAL_PROC(KbxVqApi_FreePortNameList)}, {139, KBX_ORDINAL_PROC(DispGetMacroContent)});

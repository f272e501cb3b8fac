// The exports of Kbx6log: each sets its category and gate, then hands over to the process's LogWriter.

#include "Kbx6log.h"

#include "LogWriter.h"

#include <array>

using kbx6log::LineKind;
using kbx6log::LogWriter;

namespace {

// The library's load and unload notifications.
__attribute__((constructor)) void processAttach() {
    LogWriter::instance().attach();
}
__attribute__((destructor)) void processDetach() {
    LogWriter::instance().detach();
}

std::int32_t switched(int category, LineKind kind, const char16_t* text, std::int32_t logSwitch,
                      std::int32_t flushNow) {
    if (logSwitch == 0)
        return 1;
    return LogWriter::instance().Output_Log_Line(category, kind, text, flushNow);
}

std::int32_t teched(int category, LineKind kind, const char16_t* text, std::int32_t flushNow) {
    LogWriter& w = LogWriter::instance();
    if (!w.Read_Tech_Value())
        return 1;
    return w.Output_Log_Line(category, kind, text, flushNow);
}

// The fixed names of the copies, by kind 1 to 15.
constexpr std::array<const char16_t*, 15> kCopyNames = {
    u"LabelFile_LogOut.kx",      u"TemplateFile_LogOut.kx",  u"PrintFile_LogOut.txt",
    u"LabelTypeFile_LogOut.kxd", u"RestoreFile_LogOut.kxbk", u"Import_LogOut.txt",
    u"Import_LogOut.csv",        u"Import_LogOut.xls",       u"Import_LogOut.xlsx",
    u"Import_LogOut.xlsm",       u"Import_LogOut.xlsb",      u"Import_LogOut.mdb",
    u"Import_LogOut.accdb",      u"Addin_LogOut.txt",        u"Addin_LogOut.csv"};

} // namespace

extern "C" {

#define KBX_SWITCHED(name, category, kind)                                                                   \
    int32_t name(const char16_t* text, int32_t logSwitch, int32_t flushNow) {                                \
        return switched(category, kind, text, logSwitch, flushNow);                                          \
    }
#define KBX_TECHED(name, category, kind)                                                                     \
    int32_t name(const char16_t* text, int32_t flushNow) {                                                   \
        return teched(category, kind, text, flushNow);                                                       \
    }
#define KBX_ALIAS(name, target) __attribute__((alias(#target), visibility("default"))) decltype(target) name;

KBX_SWITCHED(KbxOutputLog_APP_INFO, KBXLOG_APP, LineKind::Info)
KBX_SWITCHED(KbxOutputLog_DRV_INFO, KBXLOG_DRV, LineKind::Info)
KBX_SWITCHED(KbxOutputLog_MON_INFO, KBXLOG_MON, LineKind::Info)
KBX_SWITCHED(KbxOutputLog_COM_INFO, KBXLOG_COM, LineKind::Info)
KBX_SWITCHED(KbxOutputLog_APP_DBG, KBXLOG_APP, LineKind::Debug)
KBX_SWITCHED(KbxOutputLog_DRV_DBG, KBXLOG_DRV, LineKind::Debug)
KBX_SWITCHED(KbxOutputLog_MON_DBG, KBXLOG_MON, LineKind::Debug)
KBX_SWITCHED(KbxOutputLog_COM_DBG, KBXLOG_COM, LineKind::Debug)
KBX_ALIAS(KbxOutputLog_APP_DBG_CONV, KbxOutputLog_APP_DBG)
KBX_ALIAS(KbxOutputLog_DRV_DBG_CONV, KbxOutputLog_DRV_DBG)
KBX_ALIAS(KbxOutputLog_MON_DBG_CONV, KbxOutputLog_MON_DBG)
KBX_ALIAS(KbxOutputLog_COM_DBG_CONV, KbxOutputLog_COM_DBG)

KBX_TECHED(KbxOutputLog_WORD_INFO, KBXLOG_DOC, LineKind::Info)
KBX_TECHED(KbxOutputLog_EXCEL_INFO, KBXLOG_XLS, LineKind::Info)
KBX_TECHED(KbxOutputLog_ACCESS_INFO, KBXLOG_MDB, LineKind::Info)
KBX_TECHED(KbxOutputLog_OUTLOOK_INFO, KBXLOG_WAB, LineKind::Info)
KBX_TECHED(KbxOutputLog_CTS_INFO, KBXLOG_CTS, LineKind::Info)
KBX_TECHED(KbxOutputLog_WORD_DBG, KBXLOG_DOC, LineKind::Debug)
KBX_TECHED(KbxOutputLog_EXCEL_DBG, KBXLOG_XLS, LineKind::Debug)
KBX_TECHED(KbxOutputLog_ACCESS_DBG, KBXLOG_MDB, LineKind::Debug)
KBX_TECHED(KbxOutputLog_OUTLOOK_DBG, KBXLOG_WAB, LineKind::Debug)
KBX_TECHED(KbxOutputLog_CTS_DBG, KBXLOG_CTS, LineKind::Debug)
KBX_ALIAS(KbxOutputLog_WORD_DBG_CONV, KbxOutputLog_WORD_DBG)
KBX_ALIAS(KbxOutputLog_EXCEL_DBG_CONV, KbxOutputLog_EXCEL_DBG)
KBX_ALIAS(KbxOutputLog_ACCESS_DBG_CONV, KbxOutputLog_ACCESS_DBG)
KBX_ALIAS(KbxOutputLog_OUTLOOK_DBG_CONV, KbxOutputLog_OUTLOOK_DBG)
KBX_ALIAS(KbxOutputLog_CTS_DBG_CONV, KbxOutputLog_CTS_DBG)

int32_t Reg_Check_Value(void) {
    return LogWriter::instance().Read_Tech_Value() ? 1 : 0;
}

int32_t KbxOutputLog_ERR(int32_t category, const char16_t* message, const char16_t* extra,
                         const char* sourceFile, int32_t line, int32_t logSwitch, uint32_t code,
                         int32_t rawCode, int32_t fatal, int32_t flushNow) {
    if (logSwitch == 0)
        return 1;
    return LogWriter::instance().Output_Err_Line(category, message, extra, sourceFile, line, code, rawCode,
                                                 fatal, flushNow);
}

int32_t KbxOutputLog_ERR_RegCheck(int32_t category, const char16_t* message, const char16_t* extra,
                                  const char* sourceFile, int32_t line, uint32_t code, int32_t rawCode,
                                  int32_t fatal, int32_t flushNow) {
    LogWriter& w = LogWriter::instance();
    if (category < KBXLOG_DOC || category > KBXLOG_CTS || !w.Read_Tech_Value())
        return 0;
    return w.Output_Err_Line(category, message, extra, sourceFile, line, code, rawCode, fatal, flushNow);
}

int32_t KbxOutputLog_Copy_File(const char16_t* sourcePath, int32_t logSwitch) {
    LogWriter& w = LogWriter::instance();
    if (logSwitch == 0 || !w.ready())
        return 1;
    if (!sourcePath)
        return 0;
    std::u16string_view path(sourcePath);
    const size_t cut = path.find_last_of(u"\\/");
    const std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
    return w.copyIntoFolder(sourcePath, name) ? 1 : 0;
}

int32_t KbxOutputLog_Copy_File_Rename(const char16_t* sourcePath, int32_t kind, int32_t logSwitch) {
    LogWriter& w = LogWriter::instance();
    if (logSwitch == 0 || !w.ready() || kind == 0)
        return 1;
    if (kind < 1 || kind > int32_t(kCopyNames.size()))
        return 0;
    return w.copyIntoFolder(sourcePath, kCopyNames[size_t(kind - 1)]) ? 1 : 0;
}

int32_t KbxOutputClipboard(void) {
    return LogWriter::instance().dumpClipboard();
}

int32_t KbxOutputFileData(const char16_t* fileName, const void* data, uint32_t byteCount, int32_t logSwitch,
                          int32_t replace) {
    if (logSwitch == 0)
        return 0;
    return LogWriter::instance().dumpData(fileName, data, byteCount, replace);
}

} // extern "C"

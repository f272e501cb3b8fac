#pragma once
// Kbx6log: the log writer of the label design application and its companion programs. Plain C exports with
// undecorated names; text arguments are zero-terminated UTF-16.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KBX6LOG_API __attribute__((visibility("default")))

// Log categories (LogCategory).
enum {
    KBXLOG_APP = 1,
    KBXLOG_DRV = 2,
    KBXLOG_MON = 3,
    KBXLOG_COM = 4,
    KBXLOG_DOC = 5,
    KBXLOG_XLS = 6,
    KBXLOG_MDB = 7,
    KBXLOG_WAB = 8,
    KBXLOG_CTS = 9
};

// Information and debug lines of categories 1 to 4: text, switch (0: not logging), flushNow (1: write now).
KBX6LOG_API int32_t KbxOutputLog_APP_INFO(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_DRV_INFO(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_MON_INFO(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_COM_INFO(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_APP_DBG(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_DRV_DBG(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_MON_DBG(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_COM_DBG(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_APP_DBG_CONV(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_DRV_DBG_CONV(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_MON_DBG_CONV(const char16_t* text, int32_t logSwitch, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_COM_DBG_CONV(const char16_t* text, int32_t logSwitch, int32_t flushNow);

// Information and debug lines of categories 5 to 9, gated by the Tech registry value.
KBX6LOG_API int32_t KbxOutputLog_WORD_INFO(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_EXCEL_INFO(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_ACCESS_INFO(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_OUTLOOK_INFO(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_CTS_INFO(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_WORD_DBG(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_EXCEL_DBG(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_ACCESS_DBG(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_OUTLOOK_DBG(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_CTS_DBG(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_WORD_DBG_CONV(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_EXCEL_DBG_CONV(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_ACCESS_DBG_CONV(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_OUTLOOK_DBG_CONV(const char16_t* text, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_CTS_DBG_CONV(const char16_t* text, int32_t flushNow);

// 1 when Tech reads exactly 1, else 0.
KBX6LOG_API int32_t Reg_Check_Value(void);

// Error lines. sourceFile: 8-bit text in the OEM code page (the caller's file name after the last separator).
KBX6LOG_API int32_t KbxOutputLog_ERR(int32_t category, const char16_t* message, const char16_t* extra,
                                     const char* sourceFile, int32_t line, int32_t logSwitch, uint32_t code,
                                     int32_t rawCode, int32_t fatal, int32_t flushNow);
KBX6LOG_API int32_t KbxOutputLog_ERR_RegCheck(int32_t category, const char16_t* message,
                                              const char16_t* extra, const char* sourceFile, int32_t line,
                                              uint32_t code, int32_t rawCode, int32_t fatal,
                                              int32_t flushNow);

// Copies into the log folder (sourcePath: Windows path text).
KBX6LOG_API int32_t KbxOutputLog_Copy_File(const char16_t* sourcePath, int32_t logSwitch);
KBX6LOG_API int32_t KbxOutputLog_Copy_File_Rename(const char16_t* sourcePath, int32_t kind,
                                                  int32_t logSwitch);

// The clipboard's Unicode text into "Clip.txt".
KBX6LOG_API int32_t KbxOutputClipboard(void);

// Raw bytes appended to a file of the log folder (deleted first when replace is non-zero).
KBX6LOG_API int32_t KbxOutputFileData(const char16_t* fileName, const void* data, uint32_t byteCount,
                                      int32_t logSwitch, int32_t replace);

#ifdef __cplusplus
}
#endif

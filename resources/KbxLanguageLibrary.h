#pragma once
/* The language libraries of the label design application (libKbxApp<LANG>.so): no code of their own beyond
 * these lookups, generated at build time from resources/lang and resources/images. The application loads one
 * by absolute path and binds the entry points by name. Texts are UTF-16 without a terminator in the length;
 * images are PNG bytes. Both stay valid while the library is loaded. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KBX_LANGUAGE_API __attribute__((visibility("default")))

/* 1 with the text of a string id, 0 when the library has none. */
KBX_LANGUAGE_API int32_t KbxLangLoadString(uint32_t id, const char16_t** text, uint32_t* length);
/* 1 with the PNG bytes of an image id, 0 when the library has none. */
KBX_LANGUAGE_API int32_t KbxLangLoadImage(uint32_t id, const uint8_t** data, uint32_t* size);
/* The Windows language id the library is written for (1033 English, 2052 simplified Chinese, ...). */
KBX_LANGUAGE_API uint32_t KbxLangLanguageId(void);

#ifdef __cplusplus
}
#endif

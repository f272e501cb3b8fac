#include "CmdFunc.h"

#include "CommLib/BarcodeData.h"
#include "CommLib/Log.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"

#define KBX_LOG_SOURCE ".\\cmdfunc"
#include "CommLib/LogCall.h"

#include <cstdio>

std::string ToAnsi(std::u16string_view text) {
    return platform::fromUtf16(platform::ansiCodePage(), text).value_or(std::string());
}

DWORD Send_Cmd(HANDLE printer, std::u16string_view documentName, const BYTE* bytes, DWORD count,
               DWORD* written) {
    auto* h = static_cast<platform::PrinterHandle*>(printer);
    if (!h) {
        KBX_CASSERT("Send_Cmd", ERROR_INVALID_HANDLE);
        KBX_CLOG(LOG_ERROR, u"Failed in internal processing.");
        return 107;
    }
    DWORD jobId = 0;
    const DWORD started = platform::startDocPrinter(*h, {std::u16string(documentName), {}, u"RAW"}, jobId);
    if (started != ERROR_SUCCESS) {
        const std::u16string name(documentName);
        KBX_CLOG(LOG_ERROR, u"Failed to print JOB.[job:%s, win:%lu]", name.c_str(), (unsigned long)started);
        return 202;
    }
    DWORD sent = 0;
    platform::startPagePrinter(*h);
    if (count)
        platform::writePrinter(*h, std::span<const std::uint8_t>(bytes, count), sent);
    if (written)
        *written = sent;
    const std::u16string name(documentName);
    KBX_CLOG(LOG_INFO, u"Send data.[size:%d, job:%s]", int(count), name.c_str());
    platform::endPagePrinter(*h);
    platform::endDocPrinter(*h);
    return 0;
}

std::vector<BYTE> NvImageTestBytes(BYTE keyCode1, BYTE keyCode2, BOOL info) {
    std::vector<BYTE> out = {0x1B, 0x40};
    if (info) {
        for (const BYTE b : {0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00})
            out.push_back(b);
        char line[31];
        const int n = std::snprintf(line, sizeof line, "Keycode: %c%c ( %02x %02x )\n", keyCode1, keyCode2,
                                    keyCode1, keyCode2);
        out.insert(out.end(), line, line + std::min<int>(n, 30));
    }
    out.insert(out.end(), {0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, keyCode1, keyCode2, 0x01, 0x01});
    out.insert(out.end(), {0x1B, 0x4A, 0xA8});
    return out;
}

DWORD Print_NvImageFunc(HANDLE printer, BYTE keyCode1, BYTE keyCode2, BOOL info) {
    const std::vector<BYTE> job = NvImageTestBytes(keyCode1, keyCode2, info);
    KBX_CLOG(LOG_INFO,
             u"Execute JOB printing.[job:NV Watermark Test Print, keycode:(0x%02x,0x%02x), info:%d]",
             keyCode1, keyCode2, int(info));
    DWORD written = 0;
    return Send_Cmd(printer, kJobNvWatermark, job.data(), DWORD(job.size()), &written);
}

std::vector<BYTE> ImageTestHeaderBytes(const ImageTestInfo& info) {
    std::vector<BYTE> out = {0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00};
    std::u16string path;
    for (char16_t c : info.path) {
        if (!c)
            break;
        path += c;
    }
    std::string ansi = ToAnsi(path);
    if (ansi.size() > 260)
        ansi.resize(260);
    out.insert(out.end(), ansi.begin(), ansi.end());
    char line[600];
    const auto append = [&](int n) {
        if (n > 0)
            out.insert(out.end(), line, line + std::min<std::size_t>(std::size_t(n), sizeof line - 1));
    };
    append(std::snprintf(line, sizeof line, "Image file: %s\n", ansi.c_str()));
    append(std::snprintf(line, sizeof line, "Original image: Width: %d dot, Height: %d dot\n",
                         info.imageWidth, info.imageHeight));
    append(std::snprintf(line, sizeof line, "Print image: Width: %d dot, Height: %d dot\n", info.printWidth,
                         info.printHeight));
    append(std::snprintf(line, sizeof line, "Scale: %d %%\n", info.scale));
    if (out.size() > 520)
        out.resize(520);
    return out;
}

DWORD Print_ImgFileHeder(HANDLE printer, const ImageTestInfo& info) {
    const std::vector<BYTE> job = ImageTestHeaderBytes(info);
    KBX_CLOG(LOG_INFO, u"Execute JOB printing.[job:Image Watermark Test Print, path:%s]", info.path.data());
    DWORD written = 0;
    return Send_Cmd(printer, kJobImageWatermark, job.data(), DWORD(job.size()), &written);
}

BOOL GetBarcodeCommandWrap(HANDLE printer, const BarcodeFontSetting* p1d, const Barcode2DFontSetting* p2d,
                           const char16_t* text, DWORD length, std::vector<BYTE>* command, DWORD* size) {
    if (!p1d && !p2d) {
        KBX_CLOG(LOG_ERROR, u"Failed in internal processing.");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BOOL ok = GetBarcodeCommand(static_cast<const platform::PrinterHandle*>(printer), p1d,
                                      p1d ? nullptr : p2d, text, length, command, size);
    if (!ok) {
        if (p1d)
            KBX_CLOG(LOG_WARNING, u"Failed to get barcode command.[err:%d]", int(GetLastError()));
        else
            KBX_CLOG(LOG_WARNING, u"Failed to get 2D-barcode command.[err:%d]", int(GetLastError()));
    }
    return ok;
}

DWORD StringToHexWrap(std::u16string_view text) {
    return DWORD(HexTextToBytes(text).size());
}

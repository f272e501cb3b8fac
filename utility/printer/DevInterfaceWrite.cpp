#define KBX_LOG_SOURCE ".\\utility\\printer\\DevInterfaceWrite.cpp"
#include "DevInterface.h"

#include "MyProfile.h"
#include "UtlLog.h"

#include "CommLib/ErrorCodes.h"

#include "platform/codepage/CodePage.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

std::uint64_t tickMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int CDevInterface::WriteCmd(const void* data, std::uint32_t length) {
    UTL_LOG_IN();
    if (spoolMode_) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Spooling mode]", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_FUNCTION);
    }
    if (!fnDevIoCtrl) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid printer handle.", LogPrefix());
        return 110;
    }
    if (const int r = runBeforeOutput())
        return r;
    if (const int r = LockPrinter()) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:LockPrinter(), err:%d]", LogPrefix(), r);
        return r;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t remaining = length;
    int result = 0;
    while (remaining > 0) {
        std::uint32_t written = 0, read = 0;
        const DWORD e = fnDevIoCtrl(io_, nullptr, p, remaining, &written, nullptr, 0, &read, kWriteTimeout);
        if (e != 0) {
            UTL_LOG(LOG_ERROR,
                    u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:NULL, write size:%lu/%lu, timeout:%lu), "
                    u"err:%d]",
                    LogPrefix(), io_, written, remaining, kWriteTimeout, e);
            result = static_cast<int>(ConvertWin32ErrorToMyError(e));
            if (e != ERROR_BUSY)
                cancelAndReset(kWriteTimeout);
            break;
        }
        if (written == 0) {
            UTL_LOG(
                LOG_WARNING,
                u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:NULL, write size:%d/%d, timeout:%d), err:%d]",
                LogPrefix(), io_, written, remaining, kWriteTimeout, e);
            cancelAndReset(kWriteTimeout);
            result = 203;
            break;
        }
        if (written > remaining) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed SDK.[api:fnDevIoCtrl(id:%d, cmd:NULL, write size:%lu/%lu)]",
                    LogPrefix(), io_, written, remaining);
            UTL_ASSERT(ERROR_INVALID_DATA);
            result = 187;
            break;
        }
        p += written;
        remaining -= written;
    }
    UnlockPrinter();
    if (result == 0)
        UTL_LOG(LOG_DEBUG, u"[%s] Successful writing.[size:%d]", LogPrefix(), length);
    return result;
}

void CDevInterface::StartSpool() {
    UTL_LOG_IN();
    std::lock_guard guard(lock_);
    spool_.clear();
    spoolLength_ = 0;
    spoolMode_ = 1;
}

int CDevInterface::EndSpool(int code) {
    UTL_LOG_IN();
    std::lock_guard guard(lock_);
    if (spoolMode_) {
        spoolMode_ = 0;
        if (spoolLength_ > 0 && code == 0)
            code = WriteCmd(spool_.data(), spoolLength_);
    }
    spool_.clear();
    spoolLength_ = 0;
    return code;
}

int CDevInterface::SpoolCmd(const void* data, std::uint32_t n) {
    if (!spoolMode_) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[Failed spooling]", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_FUNCTION);
    }
    if (spool_.capacity() < std::size_t{spoolLength_} + n) {
        try {
            std::vector<std::uint8_t> grown;
            grown.reserve(std::size_t{spoolLength_} + n + 1024);
            grown.assign(spool_.begin(), spool_.end());
            spool_.swap(grown);
        } catch (const std::bad_alloc&) {
            UTL_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%lu]", LogPrefix(),
                    spoolLength_ + n + 1024);
            UTL_ASSERT(ERROR_OUTOFMEMORY);
            return 102;
        }
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    spool_.insert(spool_.end(), p, p + n);
    spoolLength_ += n;
    return 0;
}

int CDevInterface::SpoolPrintText(const char16_t* text) {
    UTL_LOG_IN();
    if (!text) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 105;
    }
    const auto converted =
        platform::fromUtf16(platform::ansiCodePage(), std::u16string_view(text), nullptr, true);
    if (!converted) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to convert.[wcstombs, text:%s]", LogPrefix(), text);
        return 105;
    }
    const std::string& bytes = *converted;
    const int r = SpoolCmd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (r != 0)
        UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Text Data(%dbyte), err:%d]", LogPrefix(),
                static_cast<int>(bytes.size()), r);
    return r;
}

int CDevInterface::SpoolRasterImg(std::uint16_t x, std::uint16_t y, const void* data, std::int32_t size) {
    UTL_LOG_IN();
    if (std::int64_t{x} * y > size) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[ImgSizeData:%d, ImgSize:%d]", LogPrefix(), size, x * y);
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 107;
    }
    const std::uint8_t head[8] = {0x1D,
                                  0x76,
                                  0x30,
                                  0x00,
                                  std::uint8_t(x & 0xFF),
                                  std::uint8_t(x >> 8),
                                  std::uint8_t(y & 0xFF),
                                  std::uint8_t(y >> 8)};
    if (const int r = SpoolCmd(head, sizeof head)) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Raster Bit Image Print, x:%d, y:%d, err:%d]",
                LogPrefix(), x, y, r);
        return r;
    }
    if (const int r = SpoolCmd(data, static_cast<std::uint32_t>(size))) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Raster Bit Image Print Data, size:%d, err:%d]",
                LogPrefix(), size, r);
        return r;
    }
    return 0;
}

int CDevInterface::SpoolFeed(std::int32_t /*amount*/) {
    UTL_LOG_IN();
    // 200 dot lines whatever is asked: one ESC J.
    const std::uint8_t feed[3] = {0x1B, 0x4A, 0xC8};
    const int r = SpoolCmd(feed, sizeof feed);
    if (r != 0)
        UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Print and Feed Forward, val:0x%02x, err:%d]",
                LogPrefix(), 0xC8, r);
    return r;
}

int CDevInterface::SpoolLineFeed(std::int32_t count) {
    UTL_LOG_IN();
    const std::uint8_t lf = 0x0A;
    const int r = SpoolCmd(&lf, 1);
    if (r != 0)
        UTL_LOG(LOG_ERROR, u"[%s] Failed in spooling.[cmd:Line Feed, val:%d, err:%d]", LogPrefix(), count, r);
    return r;
}

int CDevInterface::Wait_WritingEnd() {
    UTL_LOG_IN();
    try {
        std::thread wait([this] { thread_WaitFunc(); });
        wait.join();
    } catch (const std::system_error&) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to create thread.[Wait writing flash memory]", LogPrefix());
        UTL_ASSERT(ERROR_NOT_ENOUGH_MEMORY);
        return 101;
    }
    return 0;
}

int CDevInterface::thread_WaitFunc() {
    std::uint64_t since = tickMs();
    for (;;) {
        const int state = flash_;
        if (state == 0 || state == 1) {
            if (tickMs() - since > 2000) {
                since = tickMs();
                std::uint32_t status = 0;
                const int r = GetPrinterAutoStatus(status);
                if (r != 0 || !(status & kFlashRewriting)) {
                    UTL_LOG(LOG_WARNING, u"[%s] Failed to access flash memory.[err:%d, status:0x%08x]",
                            LogPrefix(), r, status);
                    return 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } else if (state == 2) {
            flash_ = 0;
            UTL_LOG(LOG_INFO, u"[%s] Writing to the flash memory has ended.", LogPrefix());
            return 0;
        } else {
            UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.[flag:%lu]", LogPrefix(), state);
            UTL_ASSERT(ERROR_INVALID_FUNCTION);
            return 101;
        }
    }
}

// Stores the text drawn with device fonts as packed byte records and gives it back one record at a
// time in reading order. SaveDeviceFontData drops text already taken in an earlier band, sends
// barcode faces to SaveBarcodeFontData, which may merge them into the last record, and appends the
// rest to records_. GetDFontData then picks an unwritten record and marks it in place. The buffers
// are walked by record size, so they must hold whole records back to back, with count_ in step.
#define KBX_LOG_SOURCE ".\\FontData"
#include "CFontData.h"

#include "COemPDEV.h"
#include "OemLog.h"

#include <algorithm>
#include <cstring>

namespace oemuni {
namespace {

constexpr std::size_t kGrowStep = 64 * 1024;

// Low byte first, whatever the machine's own byte order; get32 reads it back the same way.
void put32(std::vector<BYTE>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}
std::uint32_t get32(const BYTE* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void putRect(std::vector<BYTE>& b, const RECTL& r) {
    put32(b, std::uint32_t(r.left));
    put32(b, std::uint32_t(r.top));
    put32(b, std::uint32_t(r.right));
    put32(b, std::uint32_t(r.bottom));
}
RECTL getRect(const BYTE* p) {
    return RECTL{LONG(get32(p)), LONG(get32(p + 4)), LONG(get32(p + 8)), LONG(get32(p + 12))};
}
RECTL moved(RECTL r, POINTL by) {
    return RECTL{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}
bool sameRect(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The face must be a barcode face: its distance from the first one selects the settings record, 25
// bytes apart for 1D and 40 for 2D. The third 1D face thus reads at +50.
BYTE barcodeType(PDEVOBJ pdevobj, ULONG face) {
    const DevmodeView dm(pdevobj);
    if (is1DBarcodeFace(face))
        return dm.u8(OEMDevmode::kOffBarcode1D + 25 * (face - kFaceBarcodeFirst));
    return dm.u8(OEMDevmode::kOffBarcode2D + 40 * (face - kFaceBarcode2DFirst));
}

bool joinable(PDEVOBJ pdevobj, ULONG face) {
    return is2DBarcodeFace(face) || (is1DBarcodeFace(face) && isJoinable1DType(barcodeType(pdevobj, face)));
}

} // namespace

// For these types CheckJoinData joins pieces without comparing their places on the page; other 1D
// types must touch on the same line.
bool isJoinable1DType(BYTE type) {
    return type == 4 || type == 5 || type == 6 || type == 7 || type == 8 || type == 10 || type == 14;
}

std::size_t DeviceFontRecord::storedSize() const {
    return kHeaderSize + 2 * chars.size() + (positions.empty() ? 0 : 8 * positions.size());
}

// The fixed fields take 80 bytes, then come 8 bytes for each position and 2 for each character.
// Three characters with positions give 80 + 24 + 6 = 110 bytes with the characters at 104; without
// positions it is 86, with the characters at 80. There must be one position for every character or
// none, because only the character count is stored.
void DeviceFontRecord::appendTo(std::vector<BYTE>& b) const {
    put32(b, std::uint32_t(storedSize()));
    put32(b, written);
    putRect(b, position);
    put32(b, face);
    put32(b, cxMax);
    put32(b, fontType);
    put32(b, styleSize);
    put32(b, std::uint32_t(chars.size()));
    put32(b, accel);
    put32(b, charInc);
    putRect(b, background);
    put32(b, std::uint32_t(lowestBottom));
    // An offset of 0 tells read that the record has no positions.
    put32(b, positions.empty() ? 0 : 80);
    put32(b, std::uint32_t(80 + 8 * positions.size()));
    for (const POINTL& p : positions) {
        put32(b, std::uint32_t(p.x));
        put32(b, std::uint32_t(p.y));
    }
    for (char16_t c : chars) {
        b.push_back(BYTE(c));
        b.push_back(BYTE(c >> 8));
    }
}

// Checks the size, count and offsets against the buffer before it touches out, so a false result
// leaves out as it was. The offsets must be exactly those appendTo writes.
bool DeviceFontRecord::read(const std::vector<BYTE>& buffer, std::size_t at, DeviceFontRecord& out) {
    if (at > buffer.size() || buffer.size() - at < kHeaderSize)
        return false;
    const BYTE* p = buffer.data() + at;
    const std::uint32_t size = get32(p), count = get32(p + 40), posOff = get32(p + 72),
                        charOff = get32(p + 76);
    if (size < kHeaderSize || size > buffer.size() - at || count > size)
        return false;
    const std::size_t positionsBytes = posOff ? 8 * std::size_t(count) : 0;
    if ((posOff != 0 && posOff != 80) || charOff != 80 + positionsBytes ||
        charOff + 2 * std::size_t(count) > size)
        return false;
    out.written = get32(p + 4);
    out.position = getRect(p + 8);
    out.face = get32(p + 24);
    out.cxMax = get32(p + 28);
    out.fontType = get32(p + 32);
    out.styleSize = get32(p + 36);
    out.accel = get32(p + 44);
    out.charInc = get32(p + 48);
    out.background = getRect(p + 52);
    out.lowestBottom = LONG(get32(p + 68));
    out.positions.clear();
    for (std::size_t i = 0; posOff && i < count; ++i)
        out.positions.push_back(POINTL{LONG(get32(p + 80 + 8 * i)), LONG(get32(p + 84 + 8 * i))});
    out.chars.clear();
    for (std::size_t i = 0; i < count; ++i)
        out.chars.push_back(char16_t(p[charOff + 2 * i] | (p[charOff + 2 * i + 1] << 8)));
    return true;
}

CFontData::CFontData(PDEVOBJ pdevobj, COemPDEV& pdev) : pdevobj_(pdevobj), pdev_(pdev) {}
CFontData::~CFontData() = default;

bool CFontData::makeRoom(std::vector<BYTE>& buffer, std::size_t more) {
    if (buffer.capacity() - buffer.size() >= more)
        return true;
    // Growth goes in whole 64 KB steps: a need of 70000 bytes adds 131072. If memory runs out the
    // buffer keeps its contents and the caller gets false.
    const std::size_t step = more > kGrowStep ? (more + kGrowStep - 1) / kGrowStep * kGrowStep : kGrowStep;
    try {
        buffer.reserve(buffer.capacity() + step);
    } catch (const std::bad_alloc&) {
        OEM_LOG(LOG_ERROR, u"[%s] Failed to allocate memory area. [memory:%lu]", u"", (unsigned long)(step));
        return false;
    }
    return true;
}

DeviceFontRecord CFontData::recordOf(STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) const {
    DeviceFontRecord r;
    // Drawing calls use band coordinates; adding the band's origin makes them page coordinates, so
    // records from different bands can be compared and sorted. In a band starting at y = 1000, a
    // top of 20 is stored as 1020.
    const POINTL by = pdev_.bandOrigin;
    r.position = moved(pco ? pco->rclBounds : pstro->rclBkGround, by);
    r.face = pfo->iFace;
    r.cxMax = pfo->cxMax;
    r.fontType = pfo->flFontType;
    r.styleSize = pfo->ulStyleSize;
    r.accel = pstro->flAccel;
    r.charInc = pstro->ulCharInc;
    r.background = moved(pstro->rclBkGround, by);
    if (pstro->pwszOrg)
        r.chars.assign(reinterpret_cast<const char16_t*>(pstro->pwszOrg), pstro->cGlyphs);
    if (pstro->pgp)
        for (ULONG i = 0; i < pstro->cGlyphs; ++i)
            r.positions.push_back(POINTL{pstro->pgp[i].ptl.x + by.x, pstro->pgp[i].ptl.y + by.y});
    return r;
}

// Records vary in length, so the last one is found only by walking from the start.
bool CFontData::offsetOfLast(std::size_t& at) const {
    if (count_ == 0)
        return false;
    std::size_t pos = 0, lastAt = 0;
    while (pos + DeviceFontRecord::kHeaderSize <= records_.size()) {
        lastAt = pos;
        pos += get32(records_.data() + pos);
    }
    at = lastAt;
    return true;
}

BOOL CFontData::SaveDeviceFontData(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
    if (!pstro || !pfo)
        return FALSE;
    OEM_LOG(LOG_DEBUG, u"[%s] Get device font data.[left:%d, right:%d, cont:%d]", pdev_.printerNameForLog(),
            int(pstro->rclBkGround.left), int(pstro->rclBkGround.right), int(pstro->cGlyphs));
    // TRUE means the same text was noted in an earlier band; saving it again would print it twice.
    if (CheckBandBoundary(pso, pstro, pfo, pco)) {
        OEM_LOG(LOG_DEBUG, u"[%s] Output already.", pdev_.printerNameForLog());
        return TRUE;
    }
    if (isBarcodeFace(pfo->iFace))
        return SaveBarcodeFontData(pso, pstro, pfo, pco);
    if (pstro->cGlyphs == 0 || !pstro->pwszOrg) {
        OEM_LOG(LOG_DEBUG, u"[%s] Number of characters 0.[char:%d]", pdev_.printerNameForLog(), 0);
        return TRUE;
    }
    // Text that starts left of the page is dropped, yet the call succeeds.
    if (pstro->rclBkGround.left + pdev_.bandOrigin.x < 0) {
        OEM_LOG(LOG_DEBUG, u"[%s] Output already.", pdev_.printerNameForLog());
    } else {
        const DeviceFontRecord r = recordOf(pstro, pfo, pco);
        if (!makeRoom(records_, r.storedSize()))
            return FALSE;
        r.appendTo(records_);
        ++count_;
    }
    // Plain text ends a run of barcode pieces, even if it was dropped just above, so the next
    // barcode starts a new record.
    pdev_.joinFlag = 0;
    return TRUE;
}

BOOL CFontData::SaveBarcodeFontData(SURFOBJ*, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
    if (!pstro || !pfo || pstro->cGlyphs == 0 || !pstro->pwszOrg) {
        OEM_LOG(LOG_DEBUG, u"[%s] Number of characters 0.[char:%d]", pdev_.printerNameForLog(), 0);
        return TRUE;
    }
    DeviceFontRecord r = recordOf(pstro, pfo, pco);
    std::size_t lastAt = 0;
    DeviceFontRecord last;
    if (offsetOfLast(lastAt) && DeviceFontRecord::read(records_, lastAt, last) &&
        CheckJoinData(last, pstro, pfo, r.position)) {
        // The merged record keeps the left and top of the first piece and takes the right edge of
        // the new one: 100..200 followed by 200..260 becomes 100..260.
        DeviceFontRecord joined = last;
        joined.position.right = r.position.right;
        joined.face = r.face;
        joined.cxMax = r.cxMax;
        joined.fontType = r.fontType;
        joined.styleSize = r.styleSize;
        joined.accel = r.accel;
        joined.charInc = r.charInc;
        joined.background.right = r.background.right;
        joined.lowestBottom = std::max(last.lowestBottom, r.background.bottom);
        if (last.positions.empty() != r.positions.empty()) {
            // Positions only make sense for every character or none.
            joined.positions.clear();
        } else {
            joined.positions.insert(joined.positions.end(), r.positions.begin(), r.positions.end());
        }
        joined.chars += r.chars;
        // The last record is cut off and written again longer, which works because it is the final
        // one and `last` is a copy. count_ stays the same, unless there is no room: then the old
        // record is gone too and the count has to drop.
        records_.resize(lastAt);
        if (!makeRoom(records_, joined.storedSize())) {
            --count_;
            return FALSE;
        }
        joined.appendTo(records_);
        return TRUE;
    }
    r.lowestBottom = r.background.bottom;
    if (!makeRoom(records_, r.storedSize()))
        return FALSE;
    r.appendTo(records_);
    ++count_;
    // Set when the next piece may continue this record. A lone space clears it, so nothing is
    // joined onto a blank.
    pdev_.joinFlag = joinable(pdevobj_, r.face) ? 1 : 0;
    if (pstro->cGlyphs == 1 && pstro->pwszOrg[0] == 0x20)
        pdev_.joinFlag = 0;
    return TRUE;
}

// Two rules apply. Joinable faces need only the same face and a set joinFlag, and a single
// character up to 0x20 is refused. Other 1D types need equal font values, the same top and bottom,
// and a last right edge that reaches the new piece's left.
BOOL CFontData::CheckJoinData(const DeviceFontRecord& last, STROBJ* pstro, FONTOBJ* pfo, const RECTL& clip) {
    const ULONG face = pfo->iFace;
    const char16_t* name = pdev_.printerNameForLog();
    if (count_ == 0) {
        OEM_LOG(LOG_DEBUG, u"[%s] Do not connect barcodes.[iface:%d/%d, save count:%d]", name, int(face), 0,
                0);
        return FALSE;
    }
    const bool oneD = is1DBarcodeFace(face);
    const int type = barcodeType(pdevobj_, face);
    if (joinable(pdevobj_, face)) {
        if (pstro->cGlyphs == 1 && pstro->pwszOrg && pstro->pwszOrg[0] <= 0x20) {
            if (oneD)
                OEM_LOG(LOG_DEBUG,
                        u"[%s] Do not connect barcodes.[iface:%d/%d, char:1, data:0x%02x, type:%d]", name,
                        int(face), int(last.face), int(pstro->pwszOrg[0]), type);
            else
                OEM_LOG(LOG_DEBUG, u"[%s] Do not connect barcodes.[iface:%d/%d, char:1, data:0x%02x]", name,
                        int(face), int(last.face), int(pstro->pwszOrg[0]));
            return FALSE;
        }
        if (last.face == face && pdev_.joinFlag != 0) {
            if (oneD)
                OEM_LOG(LOG_DEBUG, u"[%s] Connect barcodes.[iface:%d/%d, type:%d]", name, int(face),
                        int(last.face), type);
            else
                OEM_LOG(LOG_DEBUG, u"[%s] Connect barcodes.[iface:%d/%d]", name, int(face), int(last.face));
            return TRUE;
        }
    } else if (oneD && last.face == face && last.cxMax == pfo->cxMax && last.fontType == pfo->flFontType &&
               last.styleSize == pfo->ulStyleSize && last.accel == pstro->flAccel &&
               last.charInc == pstro->ulCharInc && last.position.top == clip.top &&
               last.position.bottom == clip.bottom && last.position.right >= clip.left) {
        OEM_LOG(LOG_DEBUG, u"[%s] Connect barcodes.[iface:%d/%d, type:%d]", name, int(face), int(last.face),
                type);
        return TRUE;
    }
    OEM_LOG(LOG_DEBUG, u"[%s] Do not connect barcodes.[iface:%d/%d]", name, int(face), int(last.face));
    return FALSE;
}

// A text crossing a band's lower edge is drawn again in the next band. The first time it is noted
// in border_ and FALSE lets the caller save it; a later match returns TRUE.
BOOL CFontData::CheckBandBoundary(SURFOBJ*, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
    if (!pstro || pstro->cGlyphs == 0 || !pstro->pwszOrg) {
        OEM_LOG(LOG_DEBUG, u"[%s] Number of characters 0.[char:%d]", pdev_.printerNameForLog(),
                pstro ? int(pstro->cGlyphs) : 0);
        return FALSE;
    }
    if (pdev_.bandCount <= 1) {
        OEM_LOG(LOG_DEBUG, u"[%s] PreBanding.", pdev_.printerNameForLog());
        return FALSE;
    }
    DeviceFontRecord r = recordOf(pstro, pfo, pco);
    r.positions.clear();
    for (std::size_t at = 0; at + DeviceFontRecord::kHeaderSize <= border_.size();) {
        DeviceFontRecord b;
        if (!DeviceFontRecord::read(border_, at, b))
            break;
        // The position rectangle is left out of the comparison, as it can come from the clip,
        // which may differ between bands.
        if (b.face == r.face && b.cxMax == r.cxMax && b.fontType == r.fontType &&
            b.styleSize == r.styleSize && b.accel == r.accel && b.charInc == r.charInc &&
            sameRect(b.background, r.background) && b.chars == r.chars)
            return TRUE;
        at += b.storedSize();
    }
    const LONG edge = pdev_.bandOrigin.y + pdev_.bandSize.cy;
    // With a band from 1000 and 256 high the edge is 1256: text from 1240 to 1270 is noted, text
    // ending exactly at 1256 is not. If there is no room the text is just not noted.
    if (r.background.top < edge && edge < r.background.bottom && makeRoom(border_, r.storedSize())) {
        r.lowestBottom = 0;
        r.appendTo(border_);
        ++borderCount_;
    }
    return FALSE;
}

// Returns false once every record is written, so callers can loop until then. The sameLine pointer
// may be null.
bool CFontData::GetDFontData(DeviceFontRecord& out, BOOL* sameLine) {
    if (count_ == 0) {
        OEM_LOG(LOG_DEBUG, u"[%s] Font information is not registered.", pdev_.printerNameForLog());
        return false;
    }
    struct Entry {
        std::size_t at;
        DeviceFontRecord r;
    };
    std::vector<Entry> open;
    for (std::size_t at = 0; at + DeviceFontRecord::kHeaderSize <= records_.size();) {
        Entry e{at, {}};
        if (!DeviceFontRecord::read(records_, at, e.r))
            break;
        at += e.r.storedSize();
        if (!e.r.written)
            open.push_back(std::move(e));
    }
    if (open.empty())
        return false;
    // First the topmost open record sets the line; on a tie the one stored earlier wins.
    std::size_t line = 0;
    for (std::size_t i = 1; i < open.size(); ++i)
        if (open[i].r.position.top < open[line].r.position.top)
            line = i;
    const LONG lineTop = open[line].r.position.top, lineBottom = open[line].r.position.bottom;
    // Then the leftmost record ending no lower than that line is taken. With A at 100..130, left
    // 300, and B at 104..128, left 50, A sets the line but B comes out first, with its span
    // widened to 100..130; A follows on the next call.
    std::size_t chosen = line;
    for (std::size_t i = 0; i < open.size(); ++i)
        if (open[i].r.position.bottom <= lineBottom && open[i].r.position.left < open[chosen].r.position.left)
            chosen = i;
    Entry& e = open[chosen];
    e.r.position.top = lineTop;
    e.r.position.bottom = lineBottom;
    e.r.written = 1;
    // Only the flag and the line's span change; the stored size stays.
    BYTE* p = records_.data() + e.at;
    p[4] = 1;
    p[5] = p[6] = p[7] = 0;
    for (int i = 0; i < 4; ++i) {
        p[12 + i] = BYTE(std::uint32_t(lineTop) >> (8 * i));
        p[20 + i] = BYTE(std::uint32_t(lineBottom) >> (8 * i));
    }
    if (sameLine)
        *sameLine = FALSE;
    // A barcode breaks the line, so the text after it is reported as not on the same line.
    if (isBarcodeFace(e.r.face)) {
        haveLast_ = false;
    } else {
        if (sameLine && haveLast_) {
            const RECTL& a = last_.position;
            // Same line means that one vertical span lies within the other; a mere overlap does
            // not count.
            const RECTL& b = e.r.position;
            *sameLine = (a.top <= b.top && b.bottom <= a.bottom) || (b.top <= a.top && a.bottom <= b.bottom);
        }
        last_ = e.r;
        haveLast_ = true;
    }
    out = e.r;
    return true;
}

// joinFlag can stay as it is: with count_ at 0 no join is possible, and the next barcode saved
// sets it afresh.
void CFontData::FreeDFontDataBuff() {
    records_.clear();
    records_.shrink_to_fit();
    border_.clear();
    border_.shrink_to_fit();
    count_ = borderCount_ = 0;
    haveLast_ = false;
}

// Gives decoded copies in the order of storage, written ones included, and stops at the first
// record that cannot be read.
std::vector<DeviceFontRecord> CFontData::records() const {
    std::vector<DeviceFontRecord> out;
    for (std::size_t at = 0; at + DeviceFontRecord::kHeaderSize <= records_.size();) {
        DeviceFontRecord r;
        if (!DeviceFontRecord::read(records_, at, r))
            break;
        at += r.storedSize();
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace oemuni

#pragma once
// The picture buffer of the utility and of the driver's UI pages: a bottom-up device-independent bitmap whose
// pixel memory is addressed directly (stride a multiple of 4, 24-bit pixels blue-green-red, 32-bit pixels
// blue-green-red with straight alpha, 1/4/8-bit pixels through a gray colour table), with its drawing,
// blending, reshaping, conversion and loading operations. Colour arguments are 0xAABBGGRR numbers.
// The two builds differ in a few results and in which origins the stretch forms honour: the build is a
// constructor parameter, not a second class.

#include "CommLib/System/DIBSection.h"
#include "DibResources.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QPainter;

enum class DibBuild { Utility, UiPlugin };

// What Read_TiffHeader fills, all 0 until a tag sets them.
struct TiffImageInfo {
    int width = 0;
    int height = 0;
    int xResolution = 0;
    int yResolution = 0;
    int bitsPerPixel = 0;
    int samplesPerPixel = 0;
    int stripOffset = 0;
    int compression = 0;
};

class CMyDibSection2 {
public:
    explicit CMyDibSection2(DibBuild build = DibBuild::Utility);
    CMyDibSection2(const CMyDibSection2& other);
    CMyDibSection2& operator=(const CMyDibSection2& source);
    virtual ~CMyDibSection2();

    int Alloc(int width, int height, int bits, int dpi);
    void Free();
    BYTE* Get_LinePtr(int x, int line);
    const BYTE* Get_LinePtr(int x, int line) const;
    void Fill(std::uint32_t colour);

    bool HasBitmap() const { return !m_bits.empty(); }
    int Width() const { return m_header.bmiHeader.biWidth; }
    int Height() const { return m_header.bmiHeader.biHeight; }
    int BitCount() const { return m_header.bmiHeader.biBitCount; }
    int Resolution() const { return m_resolution; }
    int Stride() const { return stride(Width(), BitCount()); }
    BYTE* Bits() { return m_bits.data(); }
    const BitmapInfo256& Header() const { return m_header; }
    DibBuild Build() const { return m_build; }

    // The picture as Qt sees it, top row first (24 and 32-bit pixels keep their bytes).
    QImage ToImage() const;

    // Form 1: the top-left width x height at (x, y); a 32-bit picture is composited by its alpha and the
    // raster operation is ignored (only copying is drawn otherwise).
    int Blt(QPainter* dc, int x, int y, int width, int height, std::uint32_t rop);
    // Form 3: the source rectangle stretched to the destination rectangle.
    int Blt(QPainter* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);
    // Form 4: form 3 with the destination at (0, 0).
    int Blt(QPainter* dc, int dw, int dh, int sx, int sy, int sw, int sh);
    // Form 6: form 4 into a bitmap, smoothly; an empty target is first made dw x dh.
    int Blt(CMyDibSection2* target, int dw, int dh, int sx, int sy, int sw, int sh);

    int Blend(int x, int y, int width, int height, const CMyDibSection2* source, int alpha);
    int Resize(int width, int height, int mode, int* sizeOut);
    int Clip(int x, int y, int width, int height);
    int Rotation(int code);
    int Rotation(CMyDibSection2* destination, QPoint origin, QRect source, int code) const;
    // The screen's resolution is read from the primary screen, 96 without one.
    int Scale_ScreenDpi();

    int Convert_Bpp(int bits);
    int ToneCurve(int brightness, int contrast);
    int Dither(int n);
    int ErrorDiffusion();
    int Blur(int width, int height, int radius);
    int Convert_FillColor(int value);
    int Density(int percent);
    int Convert_Gray();

    int Load_FileImage(const QString& path, int resourceId, int bitCount = 24);
    int Load_ResourceImage(int resourceId);
    int Load_ResourceData(int resourceId);
    // Reads the TIFF subset of the pictures kept as data; every offset and count is checked against data.
    static int Read_TiffHeader(std::span<const std::uint8_t> data, TiffImageInfo* info);
    int Load_TiffData(std::span<const std::uint8_t> data);

    static int stride(int width, int bits);

private:
    int adopt(const QImage& picture);
    int oneOf(int utilityCode, int pluginCode) const {
        return m_build == DibBuild::Utility ? utilityCode : pluginCode;
    }

    DibBuild m_build;
    BitmapInfo256 m_header{};
    int m_resolution = 0;
    std::vector<BYTE> m_bits;
    std::unique_ptr<BYTE[]> m_blendTable;
    int m_tableAlpha = -1;
};

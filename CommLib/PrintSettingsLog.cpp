#include "PrintSettingsLog.h"

#include "LogCall.h"

void OutputPrintSettingsLog(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                            int line, const char16_t* printer, const char16_t* title, const OEMDevmode& dm,
                            unsigned groups) {
    const DWORD pid = commlib::logProcessId(), tid = commlib::logThreadId();
    if (groups & kPrintSettingsFormat) {
        OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                    u"[%s] %s(DocFormat)[head:%d, preset:%d, init:%d, speed:%d, density:%d, margin:%d, "
                    u"rotate:%d,%d, scale:%d(%d), cut:%d, cut feed:%d, bm:%d, bmoffset:%d]",
                    printer, title, int(dm.headDivision), int(dm.paperId), int(dm.sendReset),
                    int(dm.printSpeed), int(dm.printDensity), int(dm.paperValue1), int(dm.paperValue2),
                    int(dm.paperValue3), int(dm.scale), int(dm.fitToWidth), int(dm.cutTiming),
                    int(dm.cutKind), int(dm.markMode), int(dm.markAdjustment));
        static constexpr const char16_t* kOptions[4] = {u"OPTION_STARTDOC", u"OPTION_STARTPAGE",
                                                        u"OPTION_ENDPAGE", u"OPTION_ENDDOC"};
        for (std::size_t i = 0; i < 4; ++i) {
            const OEMEventRecord& r = dm.events[i];
            OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                        u"[%s] %s(%s)[logo:%d, keycode:0x%02x,0x%02x, pos:%d, buzzer:%d, ex buzzer:%d(%d), "
                        u"feed:%d, drawer:%d, on time:%d, offtime:%d, custom command:%d]",
                        printer, title, kOptions[i], int(r.printLogo), int(r.logoKey[1]), int(r.logoKey[0]),
                        int(r.logoAlignment), int(r.buzzer), int(r.externalBuzzerPattern),
                        int(r.externalBuzzerCount), int(r.paperFeed), int(r.drawer), int(r.drawerOnTime),
                        int(r.drawerOffTime), int(r.userCommandLength));
        }
    }
    if (groups & kPrintSettingsFont) {
        OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                    u"[%s] %s(DocFont/Device font)[inter:%d, codepage:%d]", printer, title,
                    int(dm.internationalCharSet), int(dm.codePage));
        for (std::size_t n = 0; n < dm.barcodes1D.size(); ++n) {
            const BarcodeFontSetting& b = dm.barcodes1D[n];
            OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                        u"[%s] %s(DocFont/Barcode font%d)[type:%d, bit:%d/%d, width:%d, height:%d, hri:%d, "
                        u"nw:%d, rotate:%d, hex mode:%d]",
                        printer, title, int(n + 1), b.type, b.codabarStart, b.codabarStop, b.moduleWidth,
                        b.height, b.hriPosition, b.wideNarrowRatio, b.direction, b.hexInput);
        }
        for (std::size_t n = 0; n < dm.barcodes2D.size(); ++n) {
            const Barcode2DFontSetting& b = dm.barcodes2D[n];
            OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                        u"[%s] %s(DocFont/2DBarcode font%d)[type:%d, model:%d, ver:%d, mode:%d, ec:%d, "
                        u"line:%d, col:%d, size:%d, height:%d, row:%d, col:%d, rotate:%d, hex mode:%d]",
                        printer, title, int(n + 1), b.type, b.qrModel, b.qrVersion, b.mode, b.errorCorrection,
                        b.columns, b.rows, b.moduleSize, b.rowHeight, b.dataMatrixRows, b.dataMatrixColumns,
                        b.direction, b.hexInput);
        }
    }
    if (groups & kPrintSettingsWatermark)
        OutputLogEx(flags, module, function, sourceFile, line, pid, tid,
                    u"[%s] %s(watermark)[mode:%d, keycode:0x%02x,0x%02x, pos:%d]", printer, title,
                    int(dm.watermarkMode), int(dm.watermarkKey[0]), int(dm.watermarkKey[1]),
                    int(dm.watermarkPosition));
}

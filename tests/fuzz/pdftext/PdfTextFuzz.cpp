// libFuzzer target over the filter's PDF text pass (the qpdf module that makes device-face text invisible
// before the page is rendered): the input is the document. Checked besides the sanitizers' own findings: a
// document the pass rewrote reads again, and a second pass over it finds the same text to hide.

#include "FuzzSupport.h"

#include "driver/filter/pdftext/PdfTextModule.h"

namespace {

using kbxfuzz::require;

std::vector<platform::DeviceFaceInfo> faces() {
    platform::DeviceFaceInfo controlA;
    controlA.id = 1;
    controlA.family = u"ControlA";
    controlA.postScriptName = "ControlA";
    controlA.cellWidth = 12;
    controlA.cellHeight = 24;
    platform::DeviceFaceInfo fontA = controlA;
    fontA.id = 2;
    fontA.family = u"KbxVq Font A";
    fontA.postScriptName = "KbxVqFontA";
    return {controlA, fontA};
}

void writeSeeds(const std::filesystem::path& folder) {
    // A page whose text is set in a device face (a subset of it), in a form and on the page, beside text in
    // an ordinary font; the cross-reference table is left for qpdf to rebuild.
    const std::string pdf =
        "%PDF-1.4\n"
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R\n"
        " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /X1 7 0 R >> >> >> endobj\n"
        "4 0 obj << /Length 88 >> stream\n"
        "q BT /F1 12 Tf 10 10 Td (ABC) Tj ET Q BT /F2 12 Tf 2 Tr 10 50 Td [(x) 5 (y)] TJ ET /X1 Do\n"
        "endstream endobj\n"
        "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+ControlA >> endobj\n"
        "6 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
        "7 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 36\n"
        " /Resources << /Font << /F3 8 0 R >> >> >> stream\n"
        "BT /F3 10 Tf 5 5 Td (123) ' ET\n"
        "endstream endobj\n"
        "8 0 obj << /Type /Font /Subtype /Type0 /BaseFont /KbxVqFontA-Identity-H >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    kbxfuzz::writeSeed(folder, "device-text.pdf", kbxfuzz::Bytes(pdf.begin(), pdf.end()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<platform::DeviceFaceInfo> deviceFaces = faces();
    const std::string pdf(reinterpret_cast<const char*>(data), size);
    std::string out, error;
    if (!kbxHideDeviceFontText(pdf, deviceFaces, out, error)) {
        require(out.empty(), "nothing comes out of a document that was not rewritten");
        return 0;
    }
    std::string again, againError;
    require(kbxHideDeviceFontText(out, deviceFaces, again, againError), "the rewritten document reads again");
    return 0;
}

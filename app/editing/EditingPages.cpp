#include "EditingPages.h"

#include "CTabFrameDlg.h"
#include "CTabPictureDlg.h"
#include "CTabReturnAddressDlg.h"

#include "app/editing/property/PageFactories.h"

#include <utility>

namespace {

PictureContentsRecorder& recorder() {
    static PictureContentsRecorder installed;
    return installed;
}

} // namespace

void setPictureContentsRecorder(PictureContentsRecorder replacement) {
    recorder() = std::move(replacement);
}

void RegisterEditingPages() {
    propertyui::PageFactories f;
    f.pictureSource = [](PictureProperty* p, CommonFieldMask* m) -> std::unique_ptr<CTabPage> {
        return std::make_unique<CTabPictureDlg>(p, m);
    };
    f.frame = [](DecoProperty* p, CommonFieldMask* m) -> std::unique_ptr<CTabPage> {
        return std::make_unique<CTabFrameDlg>(p, m);
    };
    f.returnAddress = [](AddressProperty* p, CommonFieldMask* m, bool multiple) -> std::unique_ptr<CTabPage> {
        return std::make_unique<CTabReturnAddressDlg>(p, m, multiple);
    };
    f.pictureContents = [](CTabPage& page, LabelObject* lead) {
        auto* source = qobject_cast<CTabPictureDlg*>(&page);
        if (!source || !source->sourceData().flag || !recorder())
            return true;
        return recorder()(lead, source->sourceData());
    };
    propertyui::setPageFactories(std::move(f));
}

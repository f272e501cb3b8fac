#pragma once
// The property pages built above this library (they use the capture, clip-art and frame dialogs and the
// return-address text component): the editing library registers how to make them, and the object controllers
// and the default settings dialog ask here. A page without a factory is left out of its dialog.

#include "app/editing/property/CTabPage.h"
#include "app/editing/property/CommonFieldMask.h"

#include <functional>
#include <memory>

class AddressProperty;
class DecoProperty;
class LabelObject;
class PictureProperty;

namespace propertyui {

struct PageFactories {
    std::function<std::unique_ptr<CTabPage>(PictureProperty*, CommonFieldMask*)> pictureSource;
    std::function<std::unique_ptr<CTabPage>(DecoProperty*, CommonFieldMask*)> frame;
    std::function<std::unique_ptr<CTabPage>(AddressProperty*, CommonFieldMask*, bool multipleObjects)>
        returnAddress;
    // After a picture dialog's OK, before its edit is recorded: turns a new image of the source page into a
    // change of the lead picture's contents; false ends the operation without recording.
    std::function<bool(CTabPage& sourcePage, LabelObject* lead)> pictureContents;
};

void setPageFactories(PageFactories factories);
const PageFactories& pageFactories();

} // namespace propertyui

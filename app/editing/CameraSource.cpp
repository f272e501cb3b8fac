#include "CameraSource.h"

#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"

#include <new>
#include <utility>

namespace {

CameraSourceFactory& factory() {
    static CameraSourceFactory installed;
    return installed;
}

// Where the camera module cannot be loaded, the dialogs find no device (and say so).
class NoCameraSource : public CameraSource {
public:
    int enumerate(std::vector<CameraDevice>& out) override {
        out.clear();
        return 0;
    }
    bool start(const CameraDevice&, FrameHandler) override { return false; }
    void stop() override {}
};

} // namespace

void setCameraSourceFactory(CameraSourceFactory replacement) {
    factory() = std::move(replacement);
}

std::unique_ptr<CameraSource> makeCameraSource() {
    if (factory())
        return factory()();
    // Loaded once, on the first camera dialog, and kept: Qt Multimedia stays set up for the next one.
    static const platform::Module module = platform::Module::load(
        platform::suiteLibraryFolder() / platform::moduleFileName("KbxCamera"), nullptr, true);
    using Create = CameraSource* (*)();
    if (const auto create = module ? module.function<Create>("KbxCameraCreateSource") : nullptr)
        if (CameraSource* source = create())
            return std::unique_ptr<CameraSource>(source);
    return std::make_unique<NoCameraSource>();
}

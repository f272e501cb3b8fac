#pragma once
// The rendering service's settings: it has no user folders of the design application. It carries its label
// types, decoration frames and object defaults as resources of type "DB", writes each into its own data
// folder (roaming application data "KbxVqKxm") when it needs it, and reads it there with the common code.

#include "Models/Common/KbxImageProcessor.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppSettingManager;
class KBXLabelType;
class KbxDecoImage;

// One row of an embedded package table: the package's file name and its resource id.
struct EmbeddedPackage {
    const char16_t* name;
    std::uint16_t resourceId;
};

inline constexpr std::uint16_t kObjectDefaultResource = 174;
extern const EmbeddedPackage EmbeddedLabelTypeTable[54];
extern const EmbeddedPackage EmbeddedDecorationTable[24];

// The bytes of resource id of type "DB"; false when the program carries no such resource.
bool FindDbResource(std::uint16_t id, QByteArray& out);

// Names the data folder and the temporary work folder ("KbxVqKxm" both) and installs the frames' package
// loader; once, at start, before other threads run.
void InitServiceDataFolder();
// "<roaming>\KbxVqKxm", created when missing; true also when the roaming folder is unknown (out unchanged).
bool getServiceDataFolder(std::u16string& out);
// Removes a folder tree or a file.
bool deletePath(std::u16string_view path);
// Creates a folder that is not there yet; true when that worked.
bool createFolder(std::u16string_view path);

// Makes the settings singleton with the service's own loaders (frames, object defaults, label types).
bool CreateServiceSettings();
// The settings' loaders, service build (each gives the settings' 32-bit code).
std::uint32_t loadFrameList(AppSettingManager& settings);
std::uint32_t loadObjectPref(AppSettingManager& settings);
std::uint32_t loadLabelTypeFiles(AppSettingManager& settings);
void closeLabelTypes(AppSettingManager& settings);
// Writes the embedded package of that name into "PaperType" and loads it: 0, 4096, 4098, 4100 or 4102.
std::uint32_t loadKXDFile(KBXLabelType& labelType, const char16_t* packageName);
// Gives every empty font name of the default records the face name given.
void FillEmptyDefaultFontNames(AppSettingManager& settings, const std::u16string& faceName);

// The four border bands of a decoration frame from the embedded package named by the path's file name.
std::vector<KBXGrayImagePtr> ComposeServiceFrame(const std::u16string& packagePath, int width, int height);
// Writes the embedded package out and loads its pieces into deco; false when the name is not embedded.
bool setDecoFile(KbxDecoImage& deco, const char16_t* packagePath);

/*
 * Builds the rendering service's settings from packages embedded as Qt resources.
 * CreateServiceSettings runs the loaders in turn on one AppSettingManager; they write a resource
 * into a subfolder of the service's data folder where needed, and the model's readers then take it
 * from disk. InitServiceDataFolder has to name that folder before a loader or a frame asks for it.
 * Frames follow the same path later, on demand, through ComposeServiceFrame and setDecoFile.
 */
#include "ServiceSettings.h"

#include "KxmLog.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxSerializer.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Application/KbxSettingPaths.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxDecoImage.h"
#include "app/render/CWinFrameLabelObject.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kReadInfoFailed = u"[3008] Failed to Read Label Info";
constexpr const char16_t* kTranslateFailed = u"[1010] Failed to Translate Image ";
constexpr const char16_t* kObjectPrefFailed = u"[3025] Failed to Load Object Default Settings";
constexpr const char16_t* kAllocFailed = u"[1005] Failed to Allocate Memory";
constexpr const char16_t* kDataFolderName = u"KbxVqKxm";

std::u16string filePathText(std::u16string_view path) {
    std::u16string text = u"File Path = ";
    text += path;
    return text;
}

// Only names the subfolder; the callers create it when it is not there yet.
std::u16string subFolder(const char16_t* name) {
    std::u16string folder;
    getServiceDataFolder(folder);
    return kbxpaths::join(folder, name);
}

// The match is exact, case included. The result points into the table itself and is not to be
// freed.
const EmbeddedPackage* findPackage(std::span<const EmbeddedPackage> table, std::u16string_view name) {
    for (const EmbeddedPackage& row : table)
        if (name == row.name)
            return &row;
    return nullptr;
}

// The resource's bytes replace the file at path, whole or not at all.
bool writeResource(const QByteArray& bytes, const std::u16string& path) {
    const std::filesystem::path native = platform::toNativePath(path);
    if (native.empty())
        return false;
    // QSaveFile writes to a temporary file and renames it on commit. A failed open or a short
    // write skips commit, and the previous file stays in place.
    QSaveFile file(QString::fromStdString(native.string()));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The last piece of Windows path text.
std::u16string_view fileNameOf(std::u16string_view path) {
    // "C:\Frames\Decoration06p.kxdc" gives "Decoration06p.kxdc"; text without a backslash comes
    // back whole, and text ending in one gives an empty name, which no table row matches. The view
    // points into path.
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// Label type ids of the embedded packages, in resource order from 300.
const EmbeddedPackage EmbeddedLabelTypeTable[54] = {
    {u"40001.kxd", 300}, {u"40201.kxd", 301}, {u"40203.kxd", 302}, {u"40205.kxd", 303}, {u"40206.kxd", 304},
    {u"40207.kxd", 305}, {u"40401.kxd", 306}, {u"40601.kxd", 307}, {u"40602.kxd", 308}, {u"40603.kxd", 309},
    {u"40604.kxd", 310}, {u"40605.kxd", 311}, {u"40801.kxd", 312}, {u"41201.kxd", 313}, {u"41801.kxd", 314},
    {u"42001.kxd", 315}, {u"42002.kxd", 316}, {u"42003.kxd", 317}, {u"42004.kxd", 318}, {u"42005.kxd", 319},
    {u"42401.kxd", 320}, {u"42601.kxd", 321}, {u"42801.kxd", 322}, {u"43001.kxd", 323}, {u"43201.kxd", 324},
    {u"43202.kxd", 325}, {u"43203.kxd", 326}, {u"43401.kxd", 327}, {u"43601.kxd", 328}, {u"43801.kxd", 329},
    {u"44401.kxd", 330}, {u"44402.kxd", 331}, {u"44601.kxd", 332}, {u"45001.kxd", 333}, {u"45401.kxd", 334},
    {u"45601.kxd", 335}, {u"46001.kxd", 336}, {u"46002.kxd", 337}, {u"46003.kxd", 338}, {u"46201.kxd", 339},
    {u"46601.kxd", 340}, {u"46801.kxd", 341}, {u"47201.kxd", 342}, {u"47401.kxd", 343}, {u"48005.kxd", 344},
    {u"48006.kxd", 345}, {u"47601.kxd", 346}, {u"42201.kxd", 347}, {u"44001.kxd", 348}, {u"49001.kxd", 349},
    {u"49002.kxd", 350}, {u"49003.kxd", 351}, {u"49004.kxd", 352}, {u"49005.kxd", 353},
};

// Resource ids of the decoration packages. The row order becomes the order of frameList, and the
// letter before the extension, p or i, is checked by setDecoFile, so a new name must end the same
// way.
const EmbeddedPackage EmbeddedDecorationTable[24] = {
    {u"Decoration06p.kxdc", 200}, {u"Decoration07p.kxdc", 201}, {u"Decoration08p.kxdc", 202},
    {u"Decoration09p.kxdc", 203}, {u"Decoration11p.kxdc", 204}, {u"Decoration12p.kxdc", 205},
    {u"Decoration13p.kxdc", 206}, {u"Decoration14p.kxdc", 207}, {u"Decoration15p.kxdc", 208},
    {u"Decoration16p.kxdc", 209}, {u"Decoration31p.kxdc", 210}, {u"Decoration32p.kxdc", 211},
    {u"Decoration33p.kxdc", 212}, {u"Decoration34p.kxdc", 213}, {u"Decoration35p.kxdc", 214},
    {u"Decoration36p.kxdc", 215}, {u"Decoration37p.kxdc", 216}, {u"Decoration38p.kxdc", 217},
    {u"Decoration41p.kxdc", 218}, {u"Decoration42p.kxdc", 219}, {u"Decoration61p.kxdc", 220},
    {u"Decoration62p.kxdc", 221}, {u"Decoration63p.kxdc", 222}, {u"Decoration81i.kxdc", 223},
};

// Id 200 is read from ":/DB/200". When there is no such resource, out stays untouched, and the
// callers go on with whatever file is already on disk.
bool FindDbResource(std::uint16_t id, QByteArray& out) {
    QFile resource(QStringLiteral(":/DB/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    out = resource.readAll();
    return true;
}

void InitServiceDataFolder() {
    setAppDataFolderName(kDataFolderName);
    // The design application's work folder is never touched: the service unpacks into its own.
    setTempWorkFolderName(kDataFolderName);
    // Routes the composing of frame bands to this service, so that packages come from the embedded
    // table.
    setFrameBandComposer(&ComposeServiceFrame);
}

bool getServiceDataFolder(std::u16string& out) {
    std::u16string folder;
    if (!::getAppDataFolder(folder))
        return true;
    // The result is not tested because createFolder also returns false for a folder that already
    // exists.
    createFolder(folder);
    out = folder;
    return true;
}

bool deletePath(std::u16string_view path) {
    return kbxpaths::isFolder(path) ? deleteFolder(path) != FALSE : kbxpaths::removePath(path);
}

// True only when a folder was really made, missing parents included. An existing path gives false,
// which is why callers ask isFolder first.
bool createFolder(std::u16string_view path) {
    if (kbxpaths::exists(path))
        return false;
    const std::filesystem::path native = platform::toNativePath(path);
    std::error_code error;
    return !native.empty() && std::filesystem::create_directories(native, error) && !error;
}

std::uint32_t loadFrameList(AppSettingManager& settings) {
    settings.frameList.clear();
    const std::u16string folder = subFolder(u"Decoration");
    if (!kbxpaths::isFolder(folder) && !createFolder(folder))
        return 4098;
    // Only names are listed here; a package is written to disk when setDecoFile first needs it,
    // and again on each later use.
    for (const EmbeddedPackage& row : EmbeddedDecorationTable)
        settings.frameList.emplace_back(row.name);
    return 0;
}

std::uint32_t loadObjectPref(AppSettingManager& settings) {
    const std::u16string folder = subFolder(u"Default");
    if (!kbxpaths::isFolder(folder) && !createFolder(folder))
        return 4098;
    const std::u16string path = kbxpaths::join(folder, u"KXCObjectPref.kxdf");
    QByteArray bytes;
    // The embedded defaults overwrite the file on each load. Without the resource, the file
    // already in the folder is read.
    if (FindDbResource(kObjectDefaultResource, bytes) && !writeResource(bytes, path))
        KXM_ASSERT("AppSettingManager::loadObjectPref", 4099);
    const std::filesystem::path native = platform::toNativePath(path);
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    const int fd = native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        KBX_LOG_ERR(kObjectPrefFailed, filePathText(path), 0x20003023);
        KBX_LOG_SYSERR(kObjectPrefFailed, DWORD(errno));
        return 4098;
    }
    Serializer reader = Serializer::fileReader(fd);
    // Magic, version, two 32-bit values and the four bytes that name the first record set.
    std::uint8_t head[20] = {};
    // 4 + 4 + 2 * 4 + 4 = 20 bytes, with the version in bytes 4 to 7. It must be given to the
    // reader before the first record set is read.
    std::uint32_t r = reader.readRaw(head, sizeof head);
    ObjectDefaults read;
    if (r == kbx::kResultOk) {
        reader.setFormatVersion(head[4], head[5], head[6], head[7]);
        // The record sets are read in file order, each only if the one before it succeeded, as the
        // reader cannot find the next one otherwise. A non-null address therefore proves that all
        // eight were read.
        read.label = LabelProperty::deserialize(reader);
        read.text = read.label ? TextProperty::deserialize(reader) : nullptr;
        read.picture = read.text ? PictureProperty::deserialize(reader) : nullptr;
        read.barcode = read.picture ? BarcodeProperty::deserialize(reader) : nullptr;
        read.illust = read.barcode ? IllustProperty::deserialize(reader) : nullptr;
        read.deco = read.illust ? DecoProperty::deserialize(reader) : nullptr;
        read.dateTime = read.deco ? DateTimeProperty::deserialize(reader) : nullptr;
        read.address = read.dateTime ? AddressProperty::deserialize(reader) : nullptr;
    }
    ::close(fd);
    if (r != kbx::kResultOk || !read.address) {
        settings.userDefaults.resetToBuiltIn();
        KBX_LOG_ERR(kObjectPrefFailed, u"", 0x20003020);
        return 4098;
    }
    // Reading went into a local object, so userDefaults never holds a half-read set.
    settings.userDefaults = std::move(read);
    return 0;
}

std::uint32_t loadKXDFile(KBXLabelType& labelType, const char16_t* packageName) {
    const std::u16string_view name = packageName ? packageName : u"";
    // A work folder means that this object already has a package open; loading over it would lose
    // track of that folder.
    if (!labelType.workFolder.empty()) {
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x2000350C);
        return 4098;
    }
    const std::u16string folder = subFolder(u"PaperType");
    if (!kbxpaths::isFolder(folder) && !createFolder(folder))
        return 4098;
    const std::u16string path = kbxpaths::join(folder, name);
    if (const EmbeddedPackage* row = findPackage(EmbeddedLabelTypeTable, name)) {
        QByteArray bytes;
        if (FindDbResource(row->resourceId, bytes)) {
            if (!writeResource(bytes, path) || !kbxpaths::isFile(path)) {
                KBX_LOG_ERR(kTranslateFailed, filePathText(path), 0x20003701);
                return 4100;
            }
        }
    } else {
        // An unknown name is logged but not refused: the loader below may still find a package of
        // that name in the folder.
        KBX_LOG_ERR(kReadInfoFailed, u"", 0x20003500);
    }
    // The common loader reads "PaperType" of the service's data folder.
    const std::uint32_t r = labelType.loadKXDFile(std::u16string(name).c_str());
    if (r != kbx::kResultOk) {
        // A package that did not unpack keeps no work folder behind.
        labelType.closeKXDFile();
        // 0x1002 is 4098, so that code passes through unchanged; other failures become 4096.
        return r == 0x1002 ? 4098 : 4096;
    }
    return 0;
}

std::uint32_t loadLabelTypeFiles(AppSettingManager& settings) {
    settings.labelTypeList.clear();
    std::uint32_t last = 0;
    for (const EmbeddedPackage& row : EmbeddedLabelTypeTable) {
        const std::uint32_t id = labelTypeIdOfFileName(row.name);
        // Only five-digit ids are label types; a row outside that range is skipped.
        if (id < 10000 || id > 99999)
            continue;
        std::shared_ptr<KBXLabelType> labelType;
        try {
            labelType = std::make_shared<KBXLabelType>();
        } catch (const std::bad_alloc&) {
            KBX_LOG_ERR(kAllocFailed, u"", 0x20001011);
            return 4097;
        }
        // A package that fails is left out of the list and the walk goes on; only running out of
        // memory ends it early.
        last = loadKXDFile(*labelType, row.name);
        if (last == 0)
            settings.labelTypeList.push_back(std::move(labelType));
    }
    return last;
}

// Each package is closed explicitly before the list lets go of it, since another holder of the
// shared pointer could keep the object alive.
void closeLabelTypes(AppSettingManager& settings) {
    for (const auto& labelType : settings.labelTypeList)
        if (labelType)
            labelType->closeKXDFile();
    settings.labelTypeList.clear();
}

// Fills only names that are still empty, so names from the defaults file win. Call it after
// loadObjectPref, which replaces userDefaults as a whole. Property sets that are null are passed
// over.
void FillEmptyDefaultFontNames(AppSettingManager& settings, const std::u16string& faceName) {
    auto fill = [&](OwnedWideString& name) {
        if (name.view().empty())
            name.assign(faceName.c_str());
    };
    ObjectDefaults& d = settings.userDefaults;
    if (d.text) {
        fill(d.text->faceName);
        fill(d.text->fullName);
    }
    if (d.barcode) {
        fill(d.barcode->faceName);
        fill(d.barcode->fullName);
    }
    if (d.dateTime)
        fill(d.dateTime->faceName);
    if (d.address)
        fill(d.address->faceName);
}

// The loaders' results are not looked at, so a failure in one does not keep the later ones from
// running.
bool CreateServiceSettings() {
    return AppSettingManager::CreateOwnInstance([](AppSettingManager& settings) {
        loadFrameList(settings);
        loadObjectPref(settings);
        settings.languageIndex = getSystemLanguageIndex();
        loadLabelTypeFiles(settings);
    });
}

bool setDecoFile(KbxDecoImage& deco, const char16_t* packagePath) {
    if (!packagePath) {
        KBX_LOG_ERR(kTranslateFailed, u"", 0x20001040);
        return false;
    }
    const std::u16string_view name = fileNameOf(packagePath);
    const EmbeddedPackage* row = findPackage(EmbeddedDecorationTable, name);
    if (!row) {
        KBX_LOG_ERR(kTranslateFailed, filePathText(packagePath), 0x20003701);
        return false;
    }
    // The extension ".kxdc" takes five characters, so the sixth from the end is the letter: in
    // "Decoration06p.kxdc", 18 characters long, index 12 is 'p'. A shorter name gives NUL and is
    // refused below.
    const char16_t letter = name.size() >= 6 ? name[name.size() - 6] : u'\0';
    if (letter != u'p' && letter != u'i') {
        KBX_LOG_ERR(kTranslateFailed, u"", 0x20003729);
        return false;
    }
    // The package goes to the service's own folder whatever folder the path named.
    const std::u16string folder = subFolder(u"Decoration");
    if (!kbxpaths::isFolder(folder) && !createFolder(folder))
        return false;
    const std::u16string path = kbxpaths::join(folder, name);
    QByteArray bytes;
    // A missing resource is no error here; only a failed write is. The decoration reader then
    // opens the file from disk.
    if (FindDbResource(row->resourceId, bytes) && (!writeResource(bytes, path) || !kbxpaths::isFile(path))) {
        KBX_LOG_ERR(kTranslateFailed, filePathText(path), 0x20003701);
        return false;
    }
    return deco.setDecoFile(path.c_str());
}

std::vector<KBXGrayImagePtr> ComposeServiceFrame(const std::u16string& packagePath, int width, int height) {
    std::vector<KBXGrayImagePtr> bands;
    KbxDecoImage deco;
    // The size is tested first, so an empty frame writes no package to disk.
    if (width <= 0 || height <= 0 || !setDecoFile(deco, packagePath.c_str()))
        return bands;
    deco.target = ImageRegion{0, height, width, 0};
    const std::uint8_t fit = 1;
    // Bands left by a failed call are dropped: the caller gets the result of a successful call or
    // an empty list.
    if (!deco.getDecoAdjustedImage(&bands, &fit))
        bands.clear();
    return bands;
}

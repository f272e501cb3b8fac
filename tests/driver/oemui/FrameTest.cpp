// The plug-in's frame: the class object and factory, the module's counts, GetInfo and DevMode as the core
// calls them, the driver interface and the common-items call, through the module's own entry points.

#include "OemUiPrinter.h"

#include "driver/oemui/IWaterMarkUI.h"

#include "platform/module/Module.h"
#include "platform/printdriver/ComObject.h"
#include "platform/printdriver/ui/UiHost.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the printing-preferences plug-in as the print core does: class object, factory, then an
// IPrintOemUI instance. createPlugin() walks that path, releases the factory and hands its caller
// the one reference, so each test that uses it ends with ui->Release(). Plug-in objects and server
// locks are counted for the whole module, so an object left over by one test would show in the
// unload check of another in the same process. The last test takes a different way in: it binds
// the installed module by name through UiHost and asks that module's exported unload function.
IPrintOemUI* createPlugin() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(OemUiGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI, &object), S_OK);
    factory->Release();
    return static_cast<IPrintOemUI*>(object);
}

// A driver interface that counts the queries made of it.
class CountingDriver final : public ComObject<IPrintOemDriverUI, IID_IPrintOemDriverUI> {
public:
    // The count goes up before the base class answers, so refused queries count too. The publish
    // test relies on this to tell an interface that was asked once from one that was not asked at
    // all.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        ++queries;
        return ComObject::QueryInterface(riid, ppv);
    }
    // The three driver services refuse their work; what the tests need from this class is its
    // reference count and its query count.
    HRESULT DrvGetDriverSetting(void*, const char*, void*, DWORD, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT DrvUpgradeRegistrySetting(HANDLE, const char*, const char*) override { return E_NOTIMPL; }
    HRESULT DrvUpdateUISetting(void*, void*, DWORD, DWORD) override { return E_NOTIMPL; }
    int queries = 0;
};

// Each row makes one GetInfo call into a zeroed buffer, then compares the result, the reported
// size, the last error and the first four bytes written.
TEST(OemUiFrame, GetInfoAnswersSignatureAndVersionAndRefusesTheRest) {
    // buffer false passes a null pointer with the stated size. lastError is compared just for
    // refused calls, and value is what the buffer must hold afterwards, 0 meaning that nothing was
    // written.
    struct Case {
        DWORD mode;
        DWORD size;
        bool buffer;
        HRESULT hr;
        DWORD needed;
        DWORD lastError;
        DWORD value;
    };
    // Modes 1 and 3 with 3- and 4-byte buffers, publisher information (4) and the interface version (2).
    const Case cases[] = {
        {OEMGI_GETSIGNATURE, 3, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETSIGNATURE, 4, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETSIGNATURE, 4, true, S_OK, 4, 0, 0x444E4C55},
        {OEMGI_GETVERSION, 4, true, S_OK, 4, 0, 4},
        {OEMGI_GETPUBLISHERINFO, 64, true, E_FAIL, 0, 50, 0},
        {2, 64, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
        {7, 64, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
    };
    IPrintOemUI* ui = createPlugin();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        BYTE buffer[64] = {};
        // 99 marks a count that GetInfo left alone. Modes 2 and 7 must keep it, while a short
        // signature buffer turns it into 4 and publisher information into 0.
        DWORD needed = 99;
        // Cleared for each row, because the first two rows expect the same error and a code left
        // by one would otherwise satisfy the next.
        SetLastError(0);
        EXPECT_EQ(ui->GetInfo(c.mode, c.buffer ? buffer : nullptr, c.size, &needed), c.hr) << "row " << i;
        EXPECT_EQ(needed, c.needed) << "row " << i;
        if (c.hr != S_OK) {
            EXPECT_EQ(GetLastError(), c.lastError) << "row " << i;
        }
        DWORD value = 0;
        // Four bytes are read even for the 3-byte row, so a partial copy of the signature would
        // give a value other than 0.
        std::memcpy(&value, buffer, 4);
        EXPECT_EQ(value, c.value) << "row " << i;
    }
    SetLastError(0);
    // Without a place for the needed size the call is refused as a bad parameter, not as a short
    // buffer, although the buffer is missing as well.
    EXPECT_EQ(ui->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ui->Release();
}

// The calls share one parameter block and build on each other: the size query sets cbBufSize for
// the default, and the default supplies the device mode that is edited and fed back in.
TEST(OemUiFrame, DevModeSizesDefaultsAndMergesOnlyWholePrivateParts) {
    kbxtest::TempRoot root;
    oemuitest::addPrinter();
    platform::PrinterHandle printer;
    ASSERT_EQ(platform::openPrinter(oemuitest::kPrinter, printer), ERROR_SUCCESS);
    IPrintOemUI* ui = createPlugin();
    OEMDMPARAM p{};
    p.cbSize = sizeof p;
    p.hPrinter = &printer;
    // A wrong size on purpose: the 1844 checked below can then only come from the OEMDM_SIZE call.
    // The calls that follow use that value as the size of out.
    p.cbBufSize = 12345;
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &p), S_OK);
    EXPECT_EQ(p.cbBufSize, 1844u);

    // The 0xEE fill is not a readable device mode, so a successful read after OEMDM_DEFAULT shows
    // that the defaults were really written.
    std::vector<BYTE> out(1844, 0xEE), in(1844, 0);
    p.pOEMDMOut = out.data();
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &p), S_OK);
    const std::optional<OEMDevmode> defaults = OEMDevmode::read(out);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->signature, kOEMDevmodeSignature);
    EXPECT_EQ(defaults->size, 1844u);

    // A merge takes the input's fields (same signature); mode 4 also repairs what is out of range.
    OEMDevmode given = *defaults;
    // 55 must survive both the convert and the merge, which shows that the repair leaves a valid
    // field as given.
    given.scale = 55;
    given.printDensity = 250; // out of range: 70..130 or 255
    given.write(std::span<BYTE, kOEMDevmodeSize>(in.data(), kOEMDevmodeSize));
    p.pOEMDMIn = in.data();
    // Convert copies the out-of-range 250 unchanged. The merge then starts with 250 already in
    // out, so a different value there proves that it was replaced; which value takes its place is
    // left open.
    EXPECT_EQ(ui->DevMode(OEMDM_CONVERT, &p), S_OK);
    EXPECT_EQ(OEMDevmode::read(out)->scale, 55);
    EXPECT_EQ(OEMDevmode::read(out)->printDensity, 250);
    EXPECT_EQ(ui->DevMode(OEMDM_MERGE, &p), S_OK);
    EXPECT_EQ(OEMDevmode::read(out)->scale, 55);
    EXPECT_NE(OEMDevmode::read(out)->printDensity, 250);

    // An output part too small for a private device mode is never written.
    std::vector<BYTE> small(100, 0xEE);
    // The pointer and the size change together, since the plug-in can judge the buffer only by
    // cbBufSize. The input part stays set but plays no role in a default.
    p.pOEMDMOut = small.data();
    p.cbBufSize = 100;
    SetLastError(0);
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &p), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Comparing the whole fill catches even a single byte written before the refusal.
    EXPECT_EQ(small, std::vector<BYTE>(100, 0xEE));
    EXPECT_EQ(ui->DevMode(5, &p), E_FAIL);
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
    ui->Release();
}

TEST(OemUiFrame, ClassObjectFactoryAndUnloadCheck) {
    // A non-null dummy that is not dereferenced: finding nullptr afterwards shows that the refusal
    // itself cleared the out pointer.
    void* out = reinterpret_cast<void*>(1);
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(OemUiGetClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OemUiGetClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);
    // The class object gives out the factory, not the plug-in interface; that one comes from
    // CreateInstance.
    EXPECT_EQ(OemUiGetClassObject(CLSID_OEMUI, IID_IPrintOemUI, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(OemUiGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Taken before the refused creations, so that the later comparison holds whatever the count
    // was at the start.
    const long before = OemUiObjectCount();
    out = reinterpret_cast<void*>(1);
    // A non-null first argument asks for aggregation. The factory serves as the outer object
    // merely because a valid pointer is at hand.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUI, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(OemUiObjectCount(), before) << "a refused creation leaves no object";
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI, nullptr), E_POINTER);

    // The factory is still held here, so a factory reference alone does not keep the module
    // loaded; a server lock or a live plug-in object does. The rest of the test measures against
    // this idle state, hence ASSERT.
    ASSERT_EQ(OemUiCanUnloadNow(), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(OemUiCanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(OemUiCanUnloadNow(), S_OK);
    IPrintOemUI* ui = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI, reinterpret_cast<void**>(&ui)), S_OK);
    // The factory goes first, to show that the object it made lives on without it.
    factory->Release();
    EXPECT_EQ(OemUiCanUnloadNow(), S_FALSE) << "a live object keeps the module";
    IUnknown* unknown = nullptr;
    EXPECT_EQ(ui->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Release returns the references that remain: creation and QueryInterface make 2, this leaves
    // 1, and the release of ui leaves 0 and destroys the object.
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(ui->Release(), 0u);
    EXPECT_EQ(OemUiCanUnloadNow(), S_OK);
}

TEST(OemUiFrame, DriverInterfaceIsTakenOnceAndTheSevenUnusedSlotsAnswerNotImplemented) {
    IPrintOemUI* ui = createPlugin();
    auto* first = new CountingDriver;
    auto* second = new CountingDriver;
    EXPECT_EQ(ui->PublishDriverInterface(first), S_OK);
    EXPECT_EQ(ui->PublishDriverInterface(second), S_OK);
    // The plug-in takes its reference by a single QueryInterface. The second publish still answers
    // S_OK, but its driver is not even queried.
    EXPECT_EQ(first->queries, 1);
    EXPECT_EQ(second->queries, 0) << "the first driver interface is kept";

    // Null arguments throughout show that these seven slots answer before they look at a
    // parameter.
    EXPECT_EQ(ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(ui->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr),
              E_NOTIMPL);
    EXPECT_EQ(ui->UpgradePrinter(0, nullptr), E_NOTIMPL);
    EXPECT_EQ(ui->DriverEvent(0, 0, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              E_NOTIMPL);
    EXPECT_EQ(ui->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(ui->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);

    // A common-items call of an unknown mode is refused, with the block kept for the pages.
    auto* object = static_cast<IWaterMarkUI*>(ui);
    OEMCUIPPARAM block{};
    SetLastError(0);
    // The context keeps the address of block even though the mode is refused, so block has to
    // outlive the uses of that context.
    EXPECT_EQ(ui->CommonUIProp(3, &block), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(object->pageContext().commonUiParam, &block);
    // All bits set is the handle value -1. Together with addedPage -1 it shows that the refused
    // call left no sheet and no page recorded.
    EXPECT_EQ(object->pageContext().hComPropSheet, reinterpret_cast<HANDLE>(~std::uintptr_t(0)));
    EXPECT_EQ(object->pageContext().addedPage, -1);

    // The object gives its reference on the driver interface back at its end.
    ui->Release();
    // Creation gave 1 reference and publishing a second. With the plug-in gone one is left, so
    // this call must return 0; a higher number would mean a leaked reference.
    EXPECT_EQ(first->Release(), 0u) << "only the creation reference was left";
    second->Release();
}

// Each operation of the plug-in object writes its entry and its exit with the result, under its own name,
// the unused ones included (the capabilities query under its wide name).
TEST(OemUiFrame, EveryOperationTracesItsEntryAndItsResult) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE);
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    IPrintOemUI* ui = createPlugin();
    // A full-size output part makes sure that the DevMode step below is refused for its mode 5 and
    // not for its buffer.
    std::vector<BYTE> out(kOEMDevmodeSize);
    OEMDMPARAM param{};
    param.pOEMDMOut = out.data();
    param.cbBufSize = DWORD(out.size());
    DWORD needed = 0, signature = 0;
    void* object = nullptr;
    auto* driver = new CountingDriver;
    // result is the return value as signed decimal text: E_NOINTERFACE, 0x80004002, is written as
    // -2147467262, E_FAIL as -2147467259 and E_NOTIMPL as -2147467263. The steps run in order on
    // one object, so AddRef (2) has to come before Release (1), or the object would be destroyed
    // midway.
    struct Step {
        const char* function;
        std::function<void()> call;
        const char* result;
    } const steps[] = {
        {"QueryInterface", [&] { ui->QueryInterface(IID_IClassFactory, &object); }, "[ret:-2147467262]"},
        {"AddRef", [&] { ui->AddRef(); }, "[ret:2]"},
        {"Release", [&] { ui->Release(); }, "[ret:1]"},
        {"GetInfo", [&] { ui->GetInfo(OEMGI_GETSIGNATURE, &signature, 4, &needed); }, "[ret:0]"},
        {"DevMode", [&] { ui->DevMode(5, &param); }, "[ret:-2147467259]"},
        {"PublishDriverInterface", [&] { ui->PublishDriverInterface(driver); }, "[ret:0]"},
        {"CommonUIProp", [&] { ui->CommonUIProp(3, nullptr); }, "[ret:-2147467259]"},
        {"DevQueryPrintEx", [&] { ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr); },
         "[ret:-2147467263]"},
        {"DeviceCapabilitiesW",
         [&] { ui->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr); },
         "[ret:-2147467263]"},
        {"UpgradePrinter", [&] { ui->UpgradePrinter(0, nullptr); }, "[ret:-2147467263]"},
        {"DriverEvent", [&] { ui->DriverEvent(0, 0, nullptr, 0); }, "[ret:-2147467263]"},
        {"QueryColorProfile",
         [&] { ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr); },
         "[ret:-2147467263]"},
        {"FontInstallerDlgProc", [&] { ui->FontInstallerDlgProc(nullptr, 0, 0, 0); }, "[ret:-2147467263]"},
        {"UpdateExternalFonts", [&] { ui->UpdateExternalFonts(nullptr, nullptr, nullptr); },
         "[ret:-2147467263]"},
    };
    for (const Step& step : steps) {
        // Discards what was logged earlier, such as the creation of the object, so that written
        // holds the lines of this step alone.
        log.taken();
        step.call();
        const std::string written = log.taken();
        // The leading tab and the opening bracket make the match exact, so a longer name that
        // merely contains this one does not count.
        const std::string name = std::string("\t") + step.function + "(";
        const std::size_t in = written.find(name);
        // Must stop the test here, since the position found is the starting point of the next
        // search.
        ASSERT_NE(in, std::string::npos) << step.function << ":\n" << written;
        EXPECT_NE(written.find("[IN] ", in), std::string::npos) << step.function << ":\n" << written;
        // Entry is looked for from the first line with the name and exit from the last, so lines
        // written in between do not matter.
        const std::size_t outLine = written.rfind(name);
        EXPECT_NE(written.find(std::string("[OUT] ") + step.result, outLine), std::string::npos)
            << step.function << ":\n"
            << written;
    }
    // The plug-in still holds the published driver, so it lets go first and the last reference is
    // the test's own.
    ui->Release();
    driver->Release();
}

// Signature, version and private size must be the numbers that the tests above get from the linked
// entry points.
TEST(OemUiFrame, TheInstalledModuleIsBoundByName) {
    platform::UiHost host;
    ASSERT_EQ(platform::UiHost::load("KbxVqUi", host), ERROR_SUCCESS);
    EXPECT_EQ(host.signature(), 0x444E4C55u);
    EXPECT_EQ(host.version(), 4u);
    EXPECT_EQ(host.privateSize(), 1844u);
    // A second load of the same module, held by the test itself. It shares the object count with
    // the host's load and keeps the code mapped after host.unload(), so canUnload can still be
    // called then.
    platform::Module module = platform::Module::load(
        platform::UiHost::pluginFolder() / platform::moduleFileName("KbxVqUi"), nullptr, true);
    auto canUnload = module.function<HRESULT (*)()>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE) << "the host holds a plug-in object";
    host.unload();
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace

#include "PortClasses.h"

#include "Bluetooth.h"
#include "Com.h"
#include "Globals.h"
#include "Usb.h"

#include "platform/registry/Registry.h"

void RegisterPortClasses() {
    // Serial ports read their settings from this key; a machine that has none yet gets it empty.
    platform::RegistryKey ports;
    platform::RegistryKey::create(platform::RegistryHive::LocalMachine, CCom::kPortsKey, ports);
    SetPortClassFactory(PortKind::Usb, [](const std::u16string& name, DWORD mode) {
        return std::unique_ptr<CCommon>(new CUsb(name, mode));
    });
    SetPortClassFactory(PortKind::Com, [](const std::u16string& name, DWORD mode) {
        return std::unique_ptr<CCommon>(new CCom(name, mode));
    });
    SetPortClassFactory(PortKind::Bluetooth, [](const std::u16string& name, DWORD mode) {
        return std::unique_ptr<CCommon>(new CBluetooth(name, mode));
    });
}

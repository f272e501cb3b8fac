#pragma once
// The port classes of the devices this machine offers (USB, serial, Bluetooth serial links), plugged into
// the port layer; the service calls this once at start-up. The network class is built into the layer.

void RegisterPortClasses();

#pragma once
// Where the picture loaders find resources: the utility's resource library while an entry point runs, or
// the UI plug-in's own pictures. A caller installs its source for the length of its call.

#include <QImage>
#include <QString>

#include <cstdint>
#include <span>

class DibResources {
public:
    virtual ~DibResources() = default;
    // The bytes of a data resource; empty when it is missing.
    virtual std::span<const std::uint8_t> Data(unsigned id) const = 0;
    // A bitmap resource; null when it is missing.
    virtual QImage Bitmap(unsigned id) const = 0;
    // A string of the string table; empty when it is missing.
    virtual QString String(unsigned) const { return {}; }
};

const DibResources* CurrentDibResources();
void SetDibResources(const DibResources* resources);

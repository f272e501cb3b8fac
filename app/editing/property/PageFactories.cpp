/*
 * Keeps the registered page factories in one function-local static; a new registration replaces
 * the whole set, not single entries.
 */
#include "app/editing/property/PageFactories.h"

#include <utility>

namespace propertyui {

namespace {

PageFactories& installed() {
    static PageFactories factories;
    return factories;
}

} // namespace

void setPageFactories(PageFactories factories) {
    installed() = std::move(factories);
}

const PageFactories& pageFactories() {
    return installed();
}

} // namespace propertyui

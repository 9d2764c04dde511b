#pragma once
// Finding the layer a command line names.

#include <QString>

#include "model/vemodoc.h"

namespace cli {

// The first layer in tree order with this name; null with a message when
// there is none.
inline Layer* findLayerByName(const CVemoDoc& doc, const QString& name, QString* message)
{
    Layer* found = nullptr;
    doc.forEachLayer([&](Layer* layer) {
        if (!found && layer->name == name)
            found = layer;
    });
    if (!found && message)
        *message = QStringLiteral("no layer named '%1'").arg(name);
    return found;
}

} // namespace cli

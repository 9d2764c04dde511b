#pragma once
// Finding the layer a command line names.

#include <QString>

#include "cli/command.h"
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

// Opens the project and finds the layer the command line names; null with
// the message when either fails.
inline Layer* openProjectLayer(CVemoDoc& doc, const QString& path, const QString& name, QString* message)
{
    if (!openProject(doc, path, message))
        return nullptr;
    return findLayerByName(doc, name, message);
}

} // namespace cli
